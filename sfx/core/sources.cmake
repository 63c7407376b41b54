# The extraction core's sources, shared by the native build (sfx/core) and the
# module's mingw build (sfx/). LzmaDec.c is Debian's (package lzma-dev), used
# in place, never copied here; the texts packer (sfx/texts) takes its encoder
# from the same folder.
set(SFXCORE_LZMA_DIR /usr/include/lzma)
set(SFXCORE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(SFXCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Archive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Arm64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Bcj2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BcjX86.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Crc32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Delta.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Locate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Lzma.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Lzma2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SevenZip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Streams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Switches.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Utf.cpp
  ${SFXCORE_LZMA_DIR}/LzmaDec.c
)
set(SFXCORE_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR})
# Native builds only: name folding from Debian's unicode-data, a table the
# module leaves to Windows. Call sfxcore_native_sources(VAR) for the list.
function(sfxcore_native_sources out)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/sfxcore-gen)
  add_custom_command(OUTPUT ${dir}/UpperTable.inc
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND awk -f ${SFXCORE_DIR}/UpperTable.awk /usr/share/unicode/UnicodeData.txt > ${dir}/UpperTable.inc
    DEPENDS ${SFXCORE_DIR}/UpperTable.awk /usr/share/unicode/UnicodeData.txt VERBATIM)
  set_source_files_properties(${SFXCORE_DIR}/Fold.cpp PROPERTIES
    OBJECT_DEPENDS ${dir}/UpperTable.inc INCLUDE_DIRECTORIES ${dir})
  set(${out} ${SFXCORE_DIR}/Fold.cpp ${dir}/UpperTable.inc PARENT_SCOPE)
endfunction()
# Only the LZMA files see Debian's LZMA headers ("LzmaDec.h" -> Types.h), and
# through -iquote, so none of that directory's names shadow a system header.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/Lzma.cpp ${CMAKE_CURRENT_LIST_DIR}/Lzma2.cpp ${SFXCORE_LZMA_DIR}/LzmaDec.c
  PROPERTIES COMPILE_OPTIONS "-iquote;${SFXCORE_LZMA_DIR}")
