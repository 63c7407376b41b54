// x86 branch converter (BCJ): turns the absolute CALL/JMP targets the encoder
// wrote back into relative ones.
#include "Internal.h"

namespace sfxcore {
namespace {

inline bool IsMsByte(std::uint8_t b) { return b == 0 || b == 0xFF; }

class X86Filter : public Filter {
 public:
  std::size_t Convert(std::uint8_t* data, std::size_t size) override {
    static const bool kAllowed[8] = {true, true, true, false, true, false, false, false};
    static const unsigned kBit[8] = {0, 1, 2, 2, 3, 3, 3, 3};
    if (size < 5) return 0;
    std::size_t pos = 0;
    std::size_t prevPos = static_cast<std::size_t>(0) - 1;
    std::uint32_t mask = state_ & 7;
    const std::size_t limit = size - 4;
    for (;;) {
      while (pos < limit && (data[pos] & 0xFE) != 0xE8) ++pos;
      if (pos >= limit) break;
      std::uint8_t* p = data + pos;
      std::size_t gap = pos - prevPos;
      if (gap > 3) {
        mask = 0;
      } else {
        mask = (mask << (gap - 1)) & 7;
        if (mask != 0 && (!kAllowed[mask] || IsMsByte(p[4 - kBit[mask]]))) {
          prevPos = pos;
          mask = ((mask << 1) & 7) | 1;
          ++pos;
          continue;
        }
      }
      prevPos = pos;
      if (!IsMsByte(p[4])) {
        mask = ((mask << 1) & 7) | 1;
        ++pos;
        continue;
      }
      std::uint32_t src = p[1] | (p[2] << 8) | (p[3] << 16) | (static_cast<std::uint32_t>(p[4]) << 24);
      std::uint32_t dest;
      for (;;) {
        dest = src - (ip_ + 5 + static_cast<std::uint32_t>(pos));
        if (mask == 0) break;
        unsigned index = kBit[mask] * 8;
        if (!IsMsByte(static_cast<std::uint8_t>(dest >> (24 - index)))) break;
        src = dest ^ ((1u << (32 - index)) - 1);
      }
      p[4] = static_cast<std::uint8_t>(~(((dest >> 24) & 1) - 1));
      p[3] = static_cast<std::uint8_t>(dest >> 16);
      p[2] = static_cast<std::uint8_t>(dest >> 8);
      p[1] = static_cast<std::uint8_t>(dest);
      pos += 5;
    }
    std::size_t gap = pos - prevPos;
    state_ = gap > 3 ? 0 : ((mask << (gap - 1)) & 7);
    ip_ += static_cast<std::uint32_t>(pos);
    return pos;
  }

 private:
  std::uint32_t ip_ = 0, state_ = 0;
};

}  // namespace

std::unique_ptr<Filter> MakeX86Filter() { return std::unique_ptr<Filter>(new X86Filter); }

}  // namespace sfxcore
