// Finding the configuration block and the archive behind the module's image.
#include "Internal.h"

namespace sfxcore {
namespace {

std::uint32_t Get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) {
  // The top byte is widened before the shift; as a plain int, a value of 0x80 or more would land
  // in the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool ReadExact(InputFile& file, std::uint64_t offset, void* buffer, std::size_t size) {
  std::size_t got = 0;
  return file.ReadAt(offset, buffer, size, &got) && got == size;
}

bool HasSignature(InputFile& file, std::uint64_t offset) {
  std::uint8_t sig[6];
  return ReadExact(file, offset, sig, 6) && std::memcmp(sig, kSevenZipSignature, 6) == 0;
}

// The furthest raw byte of any section, or false when this is no PE image.
bool ImageEnd(InputFile& file, std::uint64_t* end) {
  std::uint8_t dos[64];
  if (!ReadExact(file, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
  // The dword at 0x3C gives the offset of the PE signature. The section count sits 6 bytes behind
  // that, the optional header's size 20 bytes behind it, and the section table follows the 24
  // fixed bytes plus that size.
  std::uint64_t pe = Get32(dos + 0x3C);
  std::uint8_t head[24];
  if (!ReadExact(file, pe, head, sizeof head) || std::memcmp(head, "PE\0\0", 4) != 0) return false;
  std::uint32_t sections = Get16(head + 6);
  std::uint64_t table = pe + 24 + Get16(head + 20);
  if (sections == 0 || sections > 96) return false;
  std::uint64_t furthest = 0;
  for (std::uint32_t i = 0; i < sections; ++i) {
    std::uint8_t sh[40];
    if (!ReadExact(file, table + 40ull * i, sh, sizeof sh)) return false;
    // Raw offset plus raw size, added in 64 bits so that the sum cannot wrap: 0x400 + 0x200 ends
    // at 0x600. Keeping the maximum makes the order of the sections irrelevant.
    std::uint64_t e = static_cast<std::uint64_t>(Get32(sh + 20)) + Get32(sh + 16);
    if (e > furthest) furthest = e;
  }
  *end = furthest;
  return true;
}

// Returns npos when no whole match lies at or after `from`. The needle must not be empty, since
// its first byte is read.
std::size_t Find(const std::uint8_t* hay, std::size_t size, std::string_view needle, std::size_t from) {
  for (std::size_t i = from; i + needle.size() <= size; ++i)
    if (hay[i] == static_cast<std::uint8_t>(needle[0]) && std::memcmp(hay + i, needle.data(), needle.size()) == 0)
      return i;
  return std::string_view::npos;
}

}  // namespace

// Tries a bare archive, then one directly behind the image, then a marked block followed by the
// archive. *out is reset first and filled in just before success, so a failure leaves it at its
// defaults.
Result LocateArchive(InputFile& file, Located* out) {
  *out = Located();
  const Result missing(Problem::NoArchive);
  if (HasSignature(file, 0)) return {};  // a bare archive
  std::uint64_t end = 0;
  if (!ImageEnd(file, &end)) return missing;
  if (HasSignature(file, end)) {  // the archive right behind the image: all defaults
    out->archiveOffset = end;
    return {};
  }
  std::uint64_t size = file.Size();
  // Keeps the unsigned `size - end` below from wrapping when the section table points past the
  // file.
  if (end >= size) return missing;
  std::size_t window = static_cast<std::size_t>(size - end < kSearchWindow ? size - end : kSearchWindow);
  Buffer buf;
  if (!buf.Allocate(window)) return Result(Problem::OutOfMemory);
  if (!ReadExact(file, end, buf.data(), window)) return Result(Problem::CannotReadInstaller);
  std::size_t start = Find(buf.data(), window, kStartMarker, 0);
  if (start == std::string_view::npos) return missing;
  std::size_t text = start + kStartMarker.size();
  // Searching from the text on ignores an end marker that comes before the start marker. An end
  // marker beyond the window counts as unterminated.
  std::size_t stop = Find(buf.data(), window, kEndMarker, text);
  if (stop == std::string_view::npos) return Result(Problem::BlockUnterminated);
  // `stop` is relative to the window, hence `end +`. The signature must follow the end marker at
  // once; even a line break between them gives NoArchive.
  std::uint64_t archive = end + stop + kEndMarker.size();
  if (!HasSignature(file, archive)) return missing;
  out->archiveOffset = archive;
  out->hasBlock = true;
  out->block.assign(reinterpret_cast<const char*>(buf.data()) + text, stop - text);
  return {};
}

}  // namespace sfxcore
