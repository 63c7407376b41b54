// Delta filter: each byte was stored as the difference to the byte `distance` back.
#include "Internal.h"

namespace sfxcore {
namespace {

class DeltaFilter : public Filter {
 public:
  explicit DeltaFilter(unsigned distance) : distance_(distance) { std::memset(history_, 0, sizeof history_); }
  std::size_t Convert(std::uint8_t* data, std::size_t size) override {
    // history_ is a ring of the last 256 output bytes.
    for (std::size_t i = 0; i < size; ++i) {
      std::uint8_t b = static_cast<std::uint8_t>(data[i] + history_[(pos_ - distance_) & 0xFF]);
      data[i] = b;
      history_[pos_ & 0xFF] = b;
      ++pos_;
    }
    return size;
  }

 private:
  unsigned distance_;
  unsigned pos_ = 0;
  std::uint8_t history_[256];
};

}  // namespace

std::unique_ptr<Filter> MakeDeltaFilter(unsigned distance) { return std::unique_ptr<Filter>(new DeltaFilter(distance)); }

}  // namespace sfxcore
