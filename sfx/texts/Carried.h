#pragma once
// The languages an installer carries beyond the module's own (English): the
// builder adds them as one resource, which the module reads at start-up. One definition for both sides; free of Windows
// headers and of allocation (the module's side).
//
// The resource: type RT_RCDATA, name kName, neutral language. Little-endian:
//   u8 count, u8 lc, u8 lp, u8 pb, u32 unpacked size,
//   count x (u16 LANGID of the language's main locale, u32 offset of its strings),
//   the raw LZMA stream (no header, no end mark) up to the resource's end.
// Unpacked, it holds each language's strings in Blob.h's order, each ending
// in a NUL; offsets count from its start.
#include <cstddef>
#include <cstdint>

namespace sfxwords::carried {

inline constexpr unsigned kType = 10;  // RT_RCDATA
inline constexpr unsigned kName = 1;
inline constexpr std::size_t kHeaderSize = 8, kEntrySize = 6;
// More than fourteen languages' texts will ever need; bounds what a damaged resource can ask for.
inline constexpr std::uint32_t kMaxUnpacked = 1 << 20;

struct Part {
  unsigned lc = 0, lp = 0, pb = 0;
  std::uint32_t unpackedSize = 0;
  std::uint32_t offset = 0;  // where the language's strings start, unpacked
  const unsigned char* data = nullptr;
  std::size_t dataSize = 0;
};

// Where `langId`'s strings are in the resource `bytes`. False where it does
// not hold that language or is not laid out as above.
bool Find(const unsigned char* bytes, std::size_t size, std::uint16_t langId, Part* part);

// True where the unpacked data holds a whole table (blob::kStrings strings)
// from `offset` on: only then may the lookups use it.
bool HoldsTable(const char* unpacked, std::size_t size, std::uint32_t offset);

}  // namespace sfxwords::carried
