#pragma once
// Raw LZMA into a caller's buffers: the module's texts are packed this way
// and must unpack even when memory has run out, so nothing is allocated here.
#include <cstddef>

namespace sfxwords {

// The decoder's state for literal context bits `lc` and position bits `lp`.
constexpr std::size_t ProbsFor(unsigned lc, unsigned lp) { return 1846 + (std::size_t{768} << (lc + lp)); }

// Decodes `in` (no header, no end mark) into exactly `size` bytes of `out`,
// with `probs` (ProbsFor(lc, lp) of them) as scratch. Where the input runs
// short or the decoder finds it damaged, `out` is all zeros (empty texts
// rather than a walk past the end) and the result is false.
bool Unpack(const unsigned char* in, std::size_t inSize, unsigned lc, unsigned lp, unsigned pb, char* out,
            std::size_t size, unsigned short* probs);

}  // namespace sfxwords
