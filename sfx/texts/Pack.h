#pragma once
// Raw LZMA packing of texts (Debian's LzmaEnc), the host side of Unpack.h:
// the build's packer of the module's own texts and the builder, which packs
// the languages it adds to an installer.
#include <string>

namespace sfxwords {

struct Packed {
  unsigned lc = 0, lp = 0, pb = 0;  // lc + lp stays within 4: the unpacker's state is ProbsFor(lc, lp)
  std::string data;                 // raw LZMA: no header, no end mark; empty on failure
};

// The smallest encoding found. `thorough` tries every setting that matters
// (about a thousand runs: for a few KiB once per build); otherwise a handful
// of settings that suit UTF-8 text.
Packed Pack(const std::string& raw, bool thorough);

// True where `packed` unpacks to exactly `raw`.
bool UnpacksTo(const Packed& packed, const std::string& raw);

}  // namespace sfxwords
