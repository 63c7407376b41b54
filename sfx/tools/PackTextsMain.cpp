// Build step of the module: packs its words and texts (PackTexts.h), checks
// that they unpack as the module will unpack them, and writes the header.
//
//   pack-texts OUTPUT.h
#include <cstdio>
#include <fstream>
#include <vector>

#include "PackTexts.h"
#include "Unpack.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pack-texts OUTPUT.h\n");
    return 2;
  }
  std::string raw = packtexts::Raw();
  packtexts::Packed p = packtexts::Pack(raw);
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
  out << packtexts::Header(p, raw.size(), packtexts::StringsPerLanguage());
  if (!out.flush()) {
    std::fprintf(stderr, "pack-texts: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("pack-texts: %zu bytes of texts packed into %zu (lc %u, lp %u, pb %u)\n", raw.size(), p.data.size(),
              p.lc, p.lp, p.pb);
  return 0;
}
