# Debian's hardening for the native programs, as `dpkg-buildflags` gives it
# with DEB_BUILD_MAINT_OPTIONS=hardening=+all: fortified C library calls, a
# stack protector, stack-clash and control-flow protection, and a read-only
# relocation table resolved at load (relro, bind-now). The module is a cross
# build of its own and keeps its flags. Debian's compiler makes PIE already.
option(TARVELO_HARDENING "Build the native programs with Debian's hardening flags" ON)
if(NOT TARVELO_HARDENING)
  return()
endif()
add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection -Wformat -Werror=format-security)
# Fortification needs optimisation, and fortified calls slip past
# AddressSanitizer's interceptors: the sanitizer's build goes without.
if(NOT TARVELO_SANITIZE)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
