// Build step: packs the module's own words and texts (Blob.h: English) into
// one raw LZMA stream, checks that it unpacks as the module unpacks it, and writes the header the module and the tests
// compile (PackedTexts.h). A host program: it runs once per build, and the
// tests take its result rather than search again.
//
//   pack-texts OUTPUT.h
#include <cstdio>
#include <fstream>
#include <string>

#include "Blob.h"
#include "Pack.h"

namespace {

std::string Header(const sfxwords::Packed& packed, std::size_t rawSize) {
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
  const sfxwords::Packed p = sfxwords::Pack(raw, true);
  if (!sfxwords::UnpacksTo(p, raw)) {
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
