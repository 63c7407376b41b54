#include "PackTexts.h"

#include <cstdio>

extern "C" {
#include "LzmaEnc.h"
}
#include "TextsTable.h"
#include "WordsTable.h"

namespace packtexts {
namespace {

#define PACK_ZH(name, zh, en) zh "\0"
#define PACK_EN(name, zh, en) en "\0"
#define PACK_ONE(...) +1
#define PACK_ALL(X) SFX_PROBLEM_WORDS(X) SFX_RULE_WORDS(X) SFX_GLUE_WORDS(X) SFX_TEXTS(X)
const char kEnglish[] = PACK_ALL(PACK_EN);
const char kChinese[] = PACK_ALL(PACK_ZH);
constexpr unsigned kStrings = 0 PACK_ALL(PACK_ONE);

void* Alloc(void*, size_t size) { return ::operator new(size); }
void Free(void*, void* p) { ::operator delete(p); }
ISzAlloc gAlloc = {Alloc, Free};

bool Encode(const std::string& raw, CLzmaEncProps props, std::string* out) {
  out->resize(raw.size() + raw.size() / 2 + 64);
  SizeT outSize = out->size();
  Byte header[LZMA_PROPS_SIZE];
  SizeT headerSize = sizeof header;
  SRes r = LzmaEncode(reinterpret_cast<Byte*>(out->data()), &outSize, reinterpret_cast<const Byte*>(raw.data()),
                      raw.size(), &props, header, &headerSize, 0, nullptr, &gAlloc, &gAlloc);
  out->resize(outSize);
  return r == SZ_OK;
}

}  // namespace

// sizeof counts the array's own closing NUL as well.
std::string Raw() {
  return std::string(kEnglish, sizeof kEnglish - 1) + std::string(kChinese, sizeof kChinese - 1);
}

unsigned StringsPerLanguage() { return kStrings; }

Packed Pack(const std::string& raw) {
  Packed best;
  // Small enough to try every setting that matters; a smaller lc + lp wins
  // a tie, as it needs less state in the module.
  for (int lcp = 0; lcp <= 4; ++lcp)
    for (int lp = 0; lp <= lcp; ++lp)
      for (int pb = 0; pb <= 4; ++pb)
        for (int fb : {5, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 273}) {
          CLzmaEncProps p;
          LzmaEncProps_Init(&p);
          p.level = 9;
          p.dictSize = 1 << 12;  // the least allowed; the whole text fits
          p.lc = lcp - lp;
          p.lp = lp;
          p.pb = pb;
          p.fb = fb;
          p.mc = 1 << 30;
          p.numThreads = 1;
          std::string out;
          if (Encode(raw, p, &out) && (best.data.empty() || out.size() < best.data.size()))
            best = Packed{static_cast<unsigned>(p.lc), static_cast<unsigned>(lp), static_cast<unsigned>(pb), out};
        }
  return best;
}

std::string Header(const Packed& packed, std::size_t rawSize, unsigned strings) {
  std::string h =
      "// Made at build time by pack-texts from sfx/words/WordsTable.h and sfx/win/TextsTable.h.\n"
      "#pragma once\n\nnamespace sfxwords::packed {\n\n";
  char line[160];
  std::snprintf(line, sizeof line,
                "constexpr unsigned kLc = %u, kLp = %u, kPb = %u;\nconstexpr unsigned kStrings = %u;\n"
                "constexpr unsigned kSize = %zu;\ninline constexpr unsigned char kData[%zu] = {",
                packed.lc, packed.lp, packed.pb, strings, rawSize, packed.data.size());
  h += line;
  for (std::size_t i = 0; i < packed.data.size(); ++i) {
    std::snprintf(line, sizeof line, "%s%u,", i % 24 ? "" : "\n", static_cast<unsigned char>(packed.data[i]));
    h += line;
  }
  h += "\n};\n\n}  // namespace sfxwords::packed\n";
  return h;
}

}  // namespace packtexts
