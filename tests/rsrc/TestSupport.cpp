/*
 * Makes test images byte by byte and hands the icon and resource work to icotool and wrestool, so
 * that results are judged by tools other than the editor. MakePng feeds MakeIco, which has icotool
 * pack the files; GroupImages extracts a group as an .ico and passes it to IcoImages, so both
 * sides of a comparison go through the same unpacking. Failures of icotool throw, while a resource
 * that cannot be extracted comes back empty.
 */
#include "TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace testsupport {
namespace fs = std::filesystem;

namespace {

// The bitwise CRC-32 that PNG requires, low bit first; "123456789" gives 0xcbf43926.
std::uint32_t Crc32(const std::string& data) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
  }
  return ~crc;
}

void Be32(std::string& s, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i) & 0xff));
}

// The length counts the data alone, but the CRC covers type and data, hence the joined body. The
// type must have four characters.
void Chunk(std::string& png, const char* type, const std::string& data) {
  Be32(png, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  Be32(png, Crc32(body));
}

}  // namespace

std::string MakePng(unsigned width, unsigned height, std::uint32_t rgba) {
  std::string raw;
  for (unsigned y = 0; y < height; ++y) {
    // Each PNG row begins with a filter byte; 0 means unfiltered.
    raw.push_back(0);
    for (unsigned x = 0; x < width; ++x) {
      // A little pattern, so that no two sizes or seeds give the same
      // pixels; colour 0 stays plain.
      std::uint32_t v = rgba == 0 ? 0x336699ffu : rgba ^ (x * 2654435761u) ^ (y * 40503u);
      raw.push_back(static_cast<char>(v >> 24));
      raw.push_back(static_cast<char>(v >> 16));
      raw.push_back(static_cast<char>(v >> 8));
      raw.push_back(static_cast<char>(0xff));
    }
  }
  // zlib stream of stored deflate blocks.
  std::string z = "\x78\x01";
  // Adler-32 over the uncompressed bytes, which the zlib stream must end with.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block holds at most 65535 bytes. A 256 x 256 image has 256 * 1025 = 262400 raw bytes
  // and needs five blocks, the last of 260. The at == 0 test still gives empty input one final
  // block.
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    bool last = at + n >= raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<char>(n & 0xff));
    z.push_back(static_cast<char>(n >> 8));
    // The length is followed by its complement, which decoders check.
    z.push_back(static_cast<char>(~n & 0xff));
    z.push_back(static_cast<char>((~n >> 8) & 0xff));
    z.append(raw, at, n);
    if (last) break;
  }
  Be32(z, b << 16 | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  Be32(ihdr, width);
  Be32(ihdr, height);
  // 8 bits per channel, colour type 6 (RGBA); the explicit length keeps the zero bytes.
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", "");
  return png;
}

std::string MakeIco(const std::string& dir, const std::string& name, const std::vector<unsigned>& bmpSizes,
                    const std::vector<unsigned>& pngSizes, std::uint32_t seed) {
  std::vector<std::string> argv = {"icotool", "-c", "-o", dir + "/" + name};
  auto add = [&](unsigned size, bool raw) {
    // The "r" keeps a BMP source and a raw PNG of equal size from overwriting each other.
    std::string png = dir + "/" + name + "-" + std::to_string(size) + (raw ? "r" : "") + ".png";
    // Mixing in the size gives each image its own colours, while seed 0 must stay 0 to remain
    // plain.
    WriteFile(png, MakePng(size, size, seed == 0 ? 0 : seed * 2246822519u + size));
    if (raw) argv.push_back("-r");
    argv.push_back(png);
  };
  for (unsigned s : bmpSizes) add(s, false);
  for (unsigned s : pngSizes) add(s, true);
  Ran r = Run(argv);
  if (r.status != 0) throw std::runtime_error("icotool -c failed: " + r.err);
  return dir + "/" + name;
}

std::vector<std::string> IcoImages(const std::string& ico) {
  TempDir out;
  Ran r = Run({"icotool", "-x", "-o", out.path(), ico});
  if (r.status != 0) throw std::runtime_error("icotool -x failed: " + r.err);
  std::vector<std::string> images;
  for (const std::string& n : out.List()) images.push_back(ReadFile(out / n));
  return images;
}

std::vector<std::string> GroupImages(const std::string& pe, const std::string& name, const std::string& language) {
  TempDir out;
  Ran r = Run({"wrestool", "-x", "-t14", "-n" + name, "-L" + language, "-o", out / "group.ico", pe});
  // A missing group yields an empty list, so the caller's comparison fails instead of the test
  // aborting.
  if (r.status != 0 || !fs::exists(out / "group.ico")) return {};
  return IcoImages(out / "group.ico");
}

std::string RawResource(const std::string& pe, const std::string& type, const std::string& name,
                        const std::string& language) {
  TempDir out;
  Ran r = Run({"wrestool", "-x", "-R", "-t" + type, "-n" + name, "-L" + language, "-o", out / "raw", pe});
  if (r.status != 0 || !fs::exists(out / "raw")) return {};
  return ReadFile(out / "raw");
}

std::vector<std::string> ListResources(const std::string& pe) {
  Ran r = Run({"wrestool", "-l", pe});
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace testsupport
