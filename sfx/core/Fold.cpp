// Case folding of names for the clash check, natively: the Unicode simple
// upper-case mapping, one UTF-16 unit at a time as Windows compares names.
// The module asks Windows itself instead (sfx/win), so it carries no table.
#include <algorithm>

#include "Internal.h"
#include "UpperTable.inc"

namespace sfxcore {

std::u16string FoldName(std::string_view name) {
  std::u16string w = Utf8ToUtf16(name);
  for (char16_t& c : w) {
    if (c < 0x80) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      continue;
    }
    auto it = std::lower_bound(std::begin(kUpper), std::end(kUpper), c,
                               [](const unsigned short* p, char16_t v) { return p[0] < v; });
    if (it != std::end(kUpper) && (*it)[0] == c) c = static_cast<char16_t>((*it)[1]);
  }
  return w;
}

}  // namespace sfxcore
