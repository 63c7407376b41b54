# cmake -DIN=file -DOUT=source.cpp -DNAMESPACE=ns -DFUNCTION=Name -DINCLUDE=header -P EmbedBytes.cmake
# A C++ source whose FUNCTION() returns IN's bytes, for a file the program
# must carry rather than find on disk.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "${IN} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${IN}" NAME)
file(WRITE "${OUT}.new" "// ${name}'s bytes, written by cmake/EmbedBytes.cmake.
#include \"${INCLUDE}\"

namespace ${NAMESPACE} {
namespace {
const unsigned char kBytes[] = {
    ${bytes}
};
}  // namespace

std::span<const unsigned char> ${FUNCTION}() { return kBytes; }

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
