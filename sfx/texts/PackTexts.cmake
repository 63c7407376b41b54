# The texts packer, a host program, and the header it makes (PackedTexts.h,
# in packed/ of the calling folder's build folder; its path is put into the
# variable named by out_var). Built once per tree: the native build calls
# this and hands the header to the module's cross build, which calls it,
# through a host build of sfx/texts, only when built alone.

# SFXCORE_LZMA_DIR: where Debian's LZMA sources are, the core's decoder's folder.
include(${CMAKE_CURRENT_LIST_DIR}/../core/sources.cmake)

function(sfxtexts_pack_texts out_var)
  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  # Debian's LZMA encoder and decoder, used in place; only the packer sees them.
  set(lzma ${SFXCORE_LZMA_DIR})
  add_executable(pack-texts ${here}/PackTexts.cpp ${here}/Pack.cpp ${here}/Unpack.cpp ${lzma}/LzmaEnc.c ${lzma}/LzFind.c
    ${lzma}/LzmaDec.c)
  target_include_directories(pack-texts PRIVATE ${here})
  # The encoder search runs on every build of the texts: optimised even in a
  # debug build. Single-threaded: Debian ships no LzFindMt.
  target_compile_options(pack-texts PRIVATE -O2 -iquote ${lzma})
  target_compile_definitions(pack-texts PRIVATE _7ZIP_ST)
  set_source_files_properties(${lzma}/LzmaEnc.c ${lzma}/LzFind.c ${lzma}/LzmaDec.c PROPERTIES COMPILE_OPTIONS -w)
  # No folder of its own in bin/: it is not shipped.
  set_target_properties(pack-texts PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

  set(header ${CMAKE_CURRENT_BINARY_DIR}/packed/PackedTexts.h)
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packed
    COMMAND pack-texts ${header}
    DEPENDS pack-texts VERBATIM)
  add_custom_target(packed-texts ALL DEPENDS ${header})
  set(${out_var} ${header} PARENT_SCOPE)
endfunction()
