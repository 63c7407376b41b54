# Builds sfx/ with mingw-w64 into bin/tarvelo-sfx.exe. BUILD_ALWAYS lets the
# inner build decide what changed; the payload object depends on the result.
# The packed texts come from the native build's packer (sfx/texts), which
# must be built first.
include(ExternalProject)
set(TARVELO_SFX_EXE ${CMAKE_BINARY_DIR}/bin/tarvelo-sfx.exe)
ExternalProject_Add(tarvelo-sfx
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/sfx
  BINARY_DIR ${CMAKE_BINARY_DIR}/sfx-mingw
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DTARVELO_VERSION=${PROJECT_VERSION}
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${CMAKE_BINARY_DIR}/bin
    -DTARVELO_PACKED_TEXTS=${TARVELO_PACKED_TEXTS}
  DEPENDS packed-texts
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${TARVELO_SFX_EXE})
