// CRC-32 (IEEE, reflected). The extraction checks every byte, so this runs at
// memory speed: 64-byte folds with carry-less multiplication where x86_64
// has it (nearly every processor since 2010), eight tables otherwise. The
// same code goes into the module's size build: the tables are built at run
// time (8 KiB of heap, no bytes in the file) and the folding costs a few
// hundred bytes of code.
#include "Crc32.h"

#include "Internal.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <cpuid.h>
#include <immintrin.h>
#define SFXCORE_CRC_FOLD 1
#endif

namespace sfxcore {
namespace {

std::uint32_t (*g_table)[256] = nullptr;

#ifdef SFXCORE_CRC_FOLD
// 0 unknown, 1 no, 2 yes (zero, so it costs no initialised data); a race
// only repeats the same answer.
int g_fold = 0;

#define SFXCORE_CRC_TARGET __attribute__((target("pclmul,sse4.1")))

SFXCORE_CRC_TARGET inline __m128i Fold16(__m128i x, __m128i next, __m128i k) {
  __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), next), lo);
}

// Folds 16-byte lanes four at a time, then to one lane, then reduces to 32
// bits (Barrett). `c` is the running (inverted) register; size >= 64 and a
// multiple of 16. Constants: x^(4*128+32), x^(4*128-32), x^(128+32),
// x^(128-32), x^64 mod P and P, floor(x^64/P), all bit-reflected.
SFXCORE_CRC_TARGET std::uint32_t Fold(std::uint32_t c, const std::uint8_t* p, std::size_t size) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i* v = reinterpret_cast<const __m128i*>(p);
  __m128i x1 = _mm_loadu_si128(v), x2 = _mm_loadu_si128(v + 1), x3 = _mm_loadu_si128(v + 2),
          x4 = _mm_loadu_si128(v + 3);
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(c)));
  v += 4;
  size -= 64;
  for (; size >= 64; size -= 64, v += 4) {
    __m128i l1 = _mm_clmulepi64_si128(x1, k1k2, 0x00), l2 = _mm_clmulepi64_si128(x2, k1k2, 0x00),
            l3 = _mm_clmulepi64_si128(x3, k1k2, 0x00), l4 = _mm_clmulepi64_si128(x4, k1k2, 0x00);
    x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k1k2, 0x11), l1), _mm_loadu_si128(v));
    x2 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x2, k1k2, 0x11), l2), _mm_loadu_si128(v + 1));
    x3 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x3, k1k2, 0x11), l3), _mm_loadu_si128(v + 2));
    x4 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x4, k1k2, 0x11), l4), _mm_loadu_si128(v + 3));
  }
  x1 = Fold16(x1, x2, k3k4);
  x1 = Fold16(x1, x3, k3k4);
  x1 = Fold16(x1, x4, k3k4);
  for (; size >= 16; size -= 16, ++v) x1 = Fold16(x1, _mm_loadu_si128(v), k3k4);
  // 128 -> 64 bits.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), x2);
  // Barrett reduction to 32 bits.
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), poly, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, x2), 1));
}
#endif

std::uint32_t SlicedRaw(std::uint32_t c, const std::uint8_t* p, std::size_t size) {
  InitCrcTable();
  const auto* t = g_table;
  for (; size >= 8; size -= 8, p += 8) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + 4, 4);
    a ^= c;  // little-endian hosts only (x86_64 on both sides)
    c = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^ t[3][b & 0xFF] ^
        t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
  }
  while (size--) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c;
}

}  // namespace

void InitCrcTable() {
  if (g_table) return;
  auto* t = static_cast<std::uint32_t(*)[256]>(std::malloc(sizeof(std::uint32_t) * 8 * 256));
  if (!t) std::abort();  // 8 KiB at start-up: nothing sensible is left to do without them
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i;
    for (int k = 0; k < 8; ++k) r = (r >> 1) ^ (0xEDB88320u & (0u - (r & 1)));
    t[0][i] = r;
  }
  for (std::uint32_t i = 0; i < 256; ++i)
    for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  g_table = t;
}

namespace crc {

std::uint32_t Sliced(std::uint32_t crc, const void* data, std::size_t size) {
  return ~SlicedRaw(~crc, static_cast<const std::uint8_t*>(data), size);
}

bool HasFolding() {
#ifdef SFXCORE_CRC_FOLD
  if (g_fold == 0) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    g_fold = __get_cpuid(1, &a, &b, &c, &d) && (c & bit_PCLMUL) && (c & bit_SSE4_1) ? 2 : 1;
  }
  return g_fold == 2;
#else
  return false;
#endif
}

std::uint32_t Folded(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t c = ~crc;
#ifdef SFXCORE_CRC_FOLD
  if (size >= 64) {
    std::size_t n = size & ~static_cast<std::size_t>(15);
    c = Fold(c, p, n);
    p += n;
    size -= n;
  }
#endif
  return ~SlicedRaw(c, p, size);
}

}  // namespace crc

namespace {

// a * b modulo the polynomial, both bit-reflected (x^0 is the top bit).
std::uint32_t MultModP(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t m = 1u << 31; m; m >>= 1) {
    if (a & m) product ^= b;
    b = (b >> 1) ^ (0xEDB88320u & (0u - (b & 1)));
  }
  return product;
}

}  // namespace

std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t sizeB) {
  // Shifting A past B's bytes multiplies it by x^(8 * sizeB): square-and-multiply.
  std::uint32_t shift = 1u << 31, square = 1u << 23;  // x^0 and x^8
  for (std::uint64_t n = sizeB; n; n >>= 1) {
    if (n & 1) shift = MultModP(shift, square);
    square = MultModP(square, square);
  }
  return MultModP(shift, crcA) ^ crcB;
}

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  return crc::HasFolding() ? crc::Folded(crc, data, size) : crc::Sliced(crc, data, size);
}

}  // namespace sfxcore
