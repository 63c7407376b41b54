# Fails when the module's linker map holds a static constructor: the module
# starts without the C runtime (ModuleEntry), so nothing would run it.
#   cmake -DMAP=tarvelo-sfx.map -P NoConstructors.cmake
file(READ "${MAP}" map)
if(map MATCHES "\n (\\.ctors[.0-9]*)[ \n]+0x[0-9a-f]+ +0x[0-9a-f]*[1-9a-f][0-9a-f]* +([^\n]*)")
  message(FATAL_ERROR "${CMAKE_MATCH_2} holds a static constructor (${CMAKE_MATCH_1}), which the module "
    "never runs: set the object up in wWinMain instead")
endif()
