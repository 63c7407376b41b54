// Build step: packs every word and text (Blob.h) into one raw LZMA stream,
// checks that it unpacks as the module unpacks it, and writes the header the
// module and the tests compile (PackedTexts.h). A host program: it runs once
// per build, and the tests take its result rather than search again.
//
//   pack-texts OUTPUT.h
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include "LzmaEnc.h"
}
#include "Blob.h"
#include "Unpack.h"

namespace {

struct Packed {
  unsigned lc = 0, lp = 0, pb = 0;
  std::string data;  // raw LZMA: no header, no end mark
};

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

// The smallest encoding the encoder's settings give; empty data on failure.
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

std::string Header(const Packed& packed, std::size_t rawSize) {
  std::string h =
      "// Made at build time by pack-texts (sfx/texts/PackTexts.cpp) from sfx/texts/Blob.h.\n"
      "#pragma once\n\nnamespace sfxwords::packed {\n\n";
  char line[160];
  std::snprintf(line, sizeof line,
                "constexpr unsigned kLc = %u, kLp = %u, kPb = %u;\nconstexpr unsigned kSize = %zu;\n"
                "inline constexpr unsigned char kData[%zu] = {",
                packed.lc, packed.lp, packed.pb, rawSize, packed.data.size());
  h += line;
  for (std::size_t i = 0; i < packed.data.size(); ++i) {
    std::snprintf(line, sizeof line, "%s%u,", i % 24 ? "" : "\n", static_cast<unsigned char>(packed.data[i]));
    h += line;
  }
  h += "\n};\n\n}  // namespace sfxwords::packed\n";
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pack-texts OUTPUT.h\n");
    return 2;
  }
  // sizeof counts the literal's own closing NUL as well.
  const std::string raw(SFX_TEXTS_BLOB, sizeof(SFX_TEXTS_BLOB) - 1);
  Packed p = Pack(raw);
  std::string back(raw.size(), '\0');
  std::vector<unsigned short> probs(sfxwords::ProbsFor(p.lc, p.lp));
  if (p.data.empty() ||
      !sfxwords::Unpack(reinterpret_cast<const unsigned char*>(p.data.data()), p.data.size(), p.lc, p.lp, p.pb,
                        back.data(), back.size(), probs.data()) ||
      back != raw) {
    std::fprintf(stderr, "pack-texts: the packed texts do not unpack to the tables\n");
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << Header(p, raw.size());
  if (!out.flush()) {
    std::fprintf(stderr, "pack-texts: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("pack-texts: %zu bytes of texts packed into %zu (lc %u, lp %u, pb %u)\n", raw.size(), p.data.size(),
              p.lc, p.lp, p.pb);
  return 0;
}
