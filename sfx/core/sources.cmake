# The extraction core's sources, shared by the native build (sfx/core) and the
# module's mingw build (sfx/). LzmaDec.c is Debian's (package lzma-dev), used
# in place, never copied here.
set(SFXCORE_LZMA_DIR /usr/include/lzma)
set(SFXCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Stub.cpp
)
set(SFXCORE_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR})
