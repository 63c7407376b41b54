#include "rsrc/IconFile.h"

#include "rsrc/Bytes.h"

namespace tarvelo::rsrc {
namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

}  // namespace

std::vector<IconImage> ParseIco(std::string_view b) {
  if (b.size() < 6) throw FormatError("the icon file is too short");
  if (U16(b, 0, "") != 0 || U16(b, 2, "") != 1) throw FormatError("not an icon file (wrong header)");
  std::size_t count = U16(b, 4, "");
  if (count == 0) throw FormatError("the icon file holds no images");
  if (count > kMaxIconImages) throw FormatError("the icon file lists " + std::to_string(count) + " images; at most 256");
  std::uint64_t directoryEnd = 6 + 16 * std::uint64_t{count};
  if (directoryEnd > b.size()) throw FormatError("the icon file's directory runs past its end");
  std::vector<IconImage> images;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = 6 + 16 * i;
    std::string n = "image " + std::to_string(i + 1);
    IconImage img;
    img.width = static_cast<std::uint8_t>(b[at]);
    img.height = static_cast<std::uint8_t>(b[at + 1]);
    img.colorCount = static_cast<std::uint8_t>(b[at + 2]);
    img.reserved = static_cast<std::uint8_t>(b[at + 3]);
    img.planes = U16(b, at + 4, "");
    img.bitCount = U16(b, at + 6, "");
    std::uint32_t size = U32(b, at + 8, "");
    std::uint32_t offset = U32(b, at + 12, "");
    if (size == 0) throw FormatError("the icon file's " + n + " is empty");
    if (offset < directoryEnd || offset > b.size() || b.size() - offset < size)
      throw FormatError("the icon file's " + n + " lies outside the file");
    std::string_view data = b.substr(offset, size);
    if (data.size() >= 8 && data.substr(0, 8) == std::string_view(kPngSignature, 8)) {
      if (data.size() < 33 || data.substr(12, 4) != "IHDR") throw FormatError("the icon file's " + n + " is a damaged PNG");
      if (img.bitCount == 0) {
        static const std::uint16_t kChannels[] = {1, 0, 3, 1, 2, 0, 4};
        unsigned depth = static_cast<unsigned char>(data[24]);
        unsigned type = static_cast<unsigned char>(data[25]);
        img.bitCount = static_cast<std::uint16_t>(depth * (type < 7 ? kChannels[type] : 0));
      }
      if (img.planes == 0) img.planes = 1;
    } else {
      std::uint32_t headerSize = data.size() >= 4 ? U32(data, 0, "") : 0;
      if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        throw FormatError("the icon file's " + n + " is neither a BMP nor a PNG image");
      if (data.size() < headerSize) throw FormatError("the icon file's " + n + " is a damaged BMP");
      if (img.planes == 0) img.planes = U16(data, 12, "");
      if (img.bitCount == 0) img.bitCount = U16(data, 14, "");
    }
    img.data = std::string(data);
    images.push_back(std::move(img));
  }
  return images;
}

}  // namespace tarvelo::rsrc
