// ARM64 branch converter: BL and ADRP immediates back from absolute to relative.
#include "Internal.h"

namespace sfxcore {
namespace {

class Arm64Filter : public Filter {
 public:
  explicit Arm64Filter(std::uint32_t start) : pc_(start) {}
  std::size_t Convert(std::uint8_t* data, std::size_t size) override {
    std::size_t n = size & ~static_cast<std::size_t>(3);
    for (std::size_t i = 0; i < n; i += 4, pc_ += 4) {
      std::uint8_t* p = data + i;
      std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
      if ((v >> 26) == 0x25) {  // BL: 26-bit word offset
        v = 0x94000000u | ((v - (pc_ >> 2)) & 0x03FFFFFFu);
      } else if ((v & 0x9F000000u) == 0x90000000u) {  // ADRP: only +/-512 MiB were converted
        std::uint32_t imm = ((v >> 29) & 3) | ((v >> 3) & 0x001FFFFCu);
        if ((imm + 0x00020000u) & 0x001C0000u) continue;
        std::uint32_t d = imm - (pc_ >> 12);
        v &= 0x9000001Fu;
        v |= (d & 3) << 29;
        v |= (d & 0x0003FFFCu) << 3;
        v |= (0u - (d & 0x00020000u)) & 0x00E00000u;
      } else {
        continue;
      }
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v >> 8);
      p[2] = static_cast<std::uint8_t>(v >> 16);
      p[3] = static_cast<std::uint8_t>(v >> 24);
    }
    return n;
  }

 private:
  std::uint32_t pc_;
};

}  // namespace

std::unique_ptr<Filter> MakeArm64Filter(std::uint32_t start) { return std::unique_ptr<Filter>(new Arm64Filter(start)); }

}  // namespace sfxcore
