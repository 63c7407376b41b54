// CRC-32 both ways it is computed (tables on any processor, carry-less
// folding where the processor has it), against known values and zlib.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Crc32.h"
#include "SfxCore.h"

namespace {

using CrcFn = std::uint32_t (*)(std::uint32_t, const void*, std::size_t);

struct Way {
  const char* name;
  CrcFn fn;
  bool available;
};

std::vector<Way> Ways() {
  return {{"sliced", sfxcore::crc::Sliced, true},
          {"folded", sfxcore::crc::Folded, sfxcore::crc::HasFolding()},
          {"chosen", sfxcore::Crc32, true}};
}

std::uint32_t Zlib(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  return static_cast<std::uint32_t>(crc32(crc, p, static_cast<uInt>(n)));
}

TEST(Crc32, KnownValues) {
  const struct {
    std::string data;
    std::uint32_t crc;
  } cases[] = {
      {"", 0},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(64, '\0'), 0x758D6336u},
      {std::string(1 << 20, '\xFF'), 0},  // filled in from zlib below
  };
  for (const Way& w : Ways()) {
    if (!w.available) continue;
    for (const auto& c : cases) {
      auto* p = reinterpret_cast<const std::uint8_t*>(c.data.data());
      std::uint32_t want = c.crc ? c.crc : Zlib(0, p, c.data.size());
      EXPECT_EQ(w.fn(0, p, c.data.size()), want) << w.name << ", " << c.data.size() << " bytes";
    }
  }
}

// Every length around the 8-, 16- and 64-byte steps, at every start
// alignment, whole and in two chained parts.
TEST(Crc32, RandomDataMatchesZlib) {
  std::mt19937 rng(1234);
  std::vector<std::uint8_t> data(70000 + 16);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (std::size_t n : {255u, 256u, 257u, 1023u, 4096u, 4099u, 65536u, 70000u}) lengths.push_back(n);
  for (const Way& w : Ways()) {
    if (!w.available) {
      std::cout << "[ note ] no " << w.name << " way on this processor\n";
      continue;
    }
    for (std::size_t align = 0; align < 16; ++align) {
      for (std::size_t n : lengths) {
        const std::uint8_t* p = data.data() + align;
        std::uint32_t want = Zlib(0, p, n);
        ASSERT_EQ(w.fn(0, p, n), want) << w.name << ": " << n << " bytes at +" << align;
        std::size_t cut = static_cast<std::size_t>(rng() % (n + 1));
        ASSERT_EQ(w.fn(w.fn(0, p, cut), p + cut, n - cut), want) << w.name << ": " << n << " cut at " << cut;
      }
    }
  }
}

TEST(Crc32, CombineMatchesZlib) {
  std::mt19937 rng(99);
  std::vector<std::uint8_t> data(1 << 16);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  const std::uint32_t a = sfxcore::Crc32(0, data.data(), 1000);
  for (std::uint64_t n : {0ull, 1ull, 7ull, 4096ull, 65536ull, (5ull << 30) + 3}) {
    std::uint32_t b = n <= data.size() ? sfxcore::Crc32(0, data.data(), static_cast<std::size_t>(n)) : 0x12345678u;
    EXPECT_EQ(sfxcore::Crc32Combine(a, b, n), static_cast<std::uint32_t>(crc32_combine(a, b, static_cast<z_off_t>(n))))
        << n;
  }
}

}  // namespace
