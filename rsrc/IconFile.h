#pragma once
// .ico files: the images an icon group is made of.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rsrc/FormatError.h"

namespace tarvelo::rsrc {

struct IconImage {
  std::uint8_t width = 0;   // 0 means 256
  std::uint8_t height = 0;  // 0 means 256
  std::uint8_t colorCount = 0;
  std::uint8_t reserved = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::string data;  // the BMP (header, pixels, mask) or PNG bytes
};

inline constexpr std::size_t kMaxIconImages = 256;

// 1 to 256 images, each a BMP (BITMAPINFOHEADER or later) or PNG image lying
// inside the file. Planes and bit count left at 0 are taken from the image.
std::vector<IconImage> ParseIco(std::string_view bytes);

}  // namespace tarvelo::rsrc
