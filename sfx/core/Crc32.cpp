// CRC-32 (IEEE, reflected), sliced by eight (one table in the module's size
// build): the extraction checks every byte.
#include "Internal.h"

namespace sfxcore {
namespace {

// Built on first use, on the heap: bytes the module file does not carry.
std::uint32_t (*g_table)[256] = nullptr;

}  // namespace

#ifdef SFXCORE_SMALL
constexpr int kTables = 1;  // the module's size build: one table, a byte at a time
#else
constexpr int kTables = 8;
#endif

void InitCrcTable() {
  if (g_table) return;
  auto* t = static_cast<std::uint32_t(*)[256]>(std::malloc(sizeof(std::uint32_t) * kTables * 256));
  if (!t) std::abort();  // a few KiB at start-up: nothing sensible is left to do without them
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i;
    for (int k = 0; k < 8; ++k) r = (r >> 1) ^ (0xEDB88320u & (0u - (r & 1)));
    t[0][i] = r;
  }
  for (std::uint32_t i = 0; i < 256; ++i)
    for (int k = 1; k < kTables; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  g_table = t;
}

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  InitCrcTable();
  const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t c = ~crc;
#ifndef SFXCORE_SMALL
  for (; size && (reinterpret_cast<std::uintptr_t>(p) & 7); --size) c = g_table[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  for (; size >= 8; size -= 8, p += 8) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + 4, 4);
    a ^= c;  // little-endian hosts only (x86_64 on both sides)
    c = g_table[7][a & 0xFF] ^ g_table[6][(a >> 8) & 0xFF] ^ g_table[5][(a >> 16) & 0xFF] ^ g_table[4][a >> 24] ^
        g_table[3][b & 0xFF] ^ g_table[2][(b >> 8) & 0xFF] ^ g_table[1][(b >> 16) & 0xFF] ^ g_table[0][b >> 24];
  }
#endif
  while (size--) c = g_table[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

}  // namespace sfxcore
