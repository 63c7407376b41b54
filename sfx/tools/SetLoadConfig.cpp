// Build step of the module: points the image's load configuration entry
// (data directory 10) at the `_load_config_used` structure. Debian 12's GNU
// ld fills that entry only for the TLS directory, so the linker map gives
// the structure's address and the structure's Size field gives the size.
//
//   set-load-config MODULE.exe MODULE.map
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

std::uint32_t Get(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
  return v;
}

void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<char>(v >> (8 * i));
}

int Fail(const char* why) {
  std::fprintf(stderr, "set-load-config: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: set-load-config MODULE.exe MODULE.map");
  std::ifstream mapFile(argv[2]);
  std::string map((std::istreambuf_iterator<char>(mapFile)), {});
  std::smatch m;
  if (!std::regex_search(map, m, std::regex("\\n\\s+0x([0-9a-fA-F]+)\\s+_load_config_used\\s*\\n")))
    return Fail("_load_config_used is not in the linker map");
  std::uint64_t address = std::stoull(m[1].str(), nullptr, 16);

  std::ifstream in(argv[1], std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(in)), {});
  in.close();
  if (image.size() < 0x40) return Fail("not a PE image");
  std::size_t pe = Get(image, 0x3C, 4);
  std::size_t optional = pe + 24;
  if (Get(image, pe, 4) != 0x4550 || Get(image, optional, 2) != 0x20B) return Fail("not a PE32+ image");
  std::uint64_t imageBase = Get(image, optional + 24, 4) | std::uint64_t(Get(image, optional + 28, 4)) << 32;
  if (Get(image, optional + 108, 4) <= 10) return Fail("no room for the load configuration entry");
  std::uint32_t rva = static_cast<std::uint32_t>(address - imageBase);
  // The structure's Size field, read through the section table.
  std::size_t sections = optional + Get(image, pe + 20, 2), offset = 0;
  for (std::uint32_t i = 0; i < Get(image, pe + 6, 2); ++i) {
    std::size_t s = sections + 40 * i;
    std::uint32_t va = Get(image, s + 12, 4), rawSize = Get(image, s + 16, 4), raw = Get(image, s + 20, 4);
    if (rva >= va && rva - va + 4 <= rawSize) offset = raw + (rva - va);
  }
  if (!offset) return Fail("_load_config_used lies in no section");
  std::size_t entry = optional + 112 + 8 * 10;
  Put32(image, entry, rva);
  Put32(image, entry + 4, Get(image, offset, 4));
  // The header checksum (ld fills it) covers the changed entry.
  std::size_t checksumAt = optional + 64;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < image.size(); i += 2) {
    if (i == checksumAt || i == checksumAt + 2) continue;
    sum += i + 1 < image.size() ? Get(image, i, 2) : static_cast<unsigned char>(image[i]);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  Put32(image, checksumAt, static_cast<std::uint32_t>(sum + image.size()));
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  return out.good() ? 0 : Fail("cannot write the module");
}
