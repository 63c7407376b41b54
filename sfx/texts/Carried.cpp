#include "Carried.h"

#include "Blob.h"

namespace sfxwords::carried {
namespace {

std::uint32_t Le(const unsigned char* p, unsigned bytes) {
  std::uint32_t v = 0;
  while (bytes--) v = v << 8 | p[bytes];
  return v;
}

}  // namespace

bool Find(const unsigned char* bytes, std::size_t size, std::uint16_t langId, Part* part) {
  if (!bytes || size < kHeaderSize) return false;
  const unsigned count = bytes[0];
  const std::size_t start = kHeaderSize + count * kEntrySize;
  if (size <= start) return false;
  Part p;
  p.lc = bytes[1];
  p.lp = bytes[2];
  p.pb = bytes[3];
  p.unpackedSize = Le(bytes + 4, 4);
  // The unpacker's state is sized for lc + lp up to 4 (Pack.h).
  if (p.lc > 8 || p.lp > 4 || p.lc + p.lp > 4 || p.pb > 4 || p.unpackedSize == 0 || p.unpackedSize > kMaxUnpacked)
    return false;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* entry = bytes + kHeaderSize + i * kEntrySize;
    if (Le(entry, 2) != langId) continue;
    p.offset = Le(entry + 2, 4);
    if (p.offset >= p.unpackedSize) return false;
    p.data = bytes + start;
    p.dataSize = size - start;
    *part = p;
    return true;
  }
  return false;
}

bool HoldsTable(const char* unpacked, std::size_t size, std::uint32_t offset) {
  unsigned strings = 0;
  for (std::size_t i = offset; i < size && strings < blob::kStrings; ++i)
    if (unpacked[i] == '\0') ++strings;
  return strings == blob::kStrings;
}

}  // namespace sfxwords::carried
