#pragma once
// The module's words and texts as one LZMA blob (PackTexts.cpp); the build's
// pack-texts tool writes it as a header, and the native tests call it too.
#include <cstddef>
#include <string>

namespace packtexts {

// Every word (sfx/words/WordsTable.h), then every text (sfx/win/TextsTable.h),
// each ending in a NUL: all of them in English, then all in Chinese.
std::string Raw();
// How many strings each language has in Raw().
unsigned StringsPerLanguage();

struct Packed {
  unsigned lc = 0, lp = 0, pb = 0;
  std::string data;  // raw LZMA: no header, no end mark
};
// The smallest encoding the encoder's settings give; empty data on failure.
Packed Pack(const std::string& raw);

// The C++ header the module compiles (PackedTexts.h).
std::string Header(const Packed& packed, std::size_t rawSize, unsigned strings);

}  // namespace packtexts
