#include "SfxTestKit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "SfxCore.h"
#include "TestKit.h"
#include "Words.h"

namespace sfxcore {
std::ostream& operator<<(std::ostream& os, const Result& r) {
  return os << sfxwords::Describe(r, sfxwords::Language::English);
}
}  // namespace sfxcore

namespace sfxtest {

int Run(const std::string& command, std::string* out) {
  std::string text;
  int status = testkit::RunShell(command + " 2>&1", &text);
  if (out) out->append(text);
  return status;
}

int Unsfx(const std::string& args, std::string* out) {
  return Run("LC_ALL=C " + Quote(TARVELO_UNSFX) + " " + args, out);
}

std::vector<std::string> SplitWindowsArguments(const std::string& line) {
  std::vector<std::string> args;
  const std::size_t n = line.size();
  std::size_t i = 0;
  auto blank = [&](std::size_t at) { return line[at] == ' ' || line[at] == '\t'; };
  for (;;) {
    while (i < n && blank(i)) ++i;
    if (i >= n) return args;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !blank(i))) {
      if (line[i] == '\\') {
        std::size_t run = 0;
        while (i < n && line[i] == '\\') ++run, ++i;
        bool beforeQuote = i < n && line[i] == '"';
        arg.append(beforeQuote ? run / 2 : run, '\\');
        if (beforeQuote && run % 2) arg += line[i++];
      } else if (line[i] == '"') {
        ++i;
        if (quoted && i < n && line[i] == '"') arg += line[i++];
        else quoted = !quoted;
      } else {
        arg += line[i++];
      }
    }
    args.push_back(arg);
  }
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

namespace {

void Put16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v), s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

void SetTime(const fs::path& p, std::int64_t seconds, long nanos) {
  timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = seconds;
  ts[0].tv_nsec = ts[1].tv_nsec = nanos;
  utimensat(AT_FDCWD, p.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

std::string FakeModule() {
  std::string m(0x400, '\0');
  m[0] = 'M', m[1] = 'Z';
  Put32(m, 0x3C, 0x40);
  m.replace(0x40, 4, std::string("PE\0\0", 4));
  Put16(m, 0x44, 0x8664);   // machine
  Put16(m, 0x46, 1);        // one section
  Put16(m, 0x54, 0xF0);     // optional header size
  Put16(m, 0x58, 0x20B);    // PE32+
  std::size_t sec = 0x40 + 24 + 0xF0;
  m.replace(sec, 5, ".text");
  Put32(m, sec + 16, 0x200);  // SizeOfRawData
  Put32(m, sec + 20, 0x200);  // PointerToRawData
  // Code-like bytes in the section.
  for (std::size_t i = 0x200; i + 5 < 0x400; i += 7) m[i] = static_cast<char>(0xE8);
  return m;
}

std::string Installer(const std::string& block, const std::string& archive) {
  std::string s = FakeModule();
  if (!block.empty()) s += ";!@Install@!UTF-8!\r\n" + block + ";!@InstallEnd@!";
  return s + archive;
}

void MakeTree(const fs::path& root) {
  std::mt19937 rng(1234);
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + " of the text\n";
  WriteFile(root / "text.txt", text);
  std::string random(100000, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  WriteFile(root / "data" / "random.bin", random);
  // x86 code with CALL/JMP targets, behind a PE header, so the x86 filters have work.
  std::string exe = FakeModule();
  for (int i = 0; i < 40000; ++i) {
    std::uint32_t target = rng() % 65536;
    exe += static_cast<char>(i % 3 ? 0xE8 : 0xE9);
    for (int k = 0; k < 4; ++k) exe += static_cast<char>(k < 2 ? target >> (8 * k) : 0);
    exe += static_cast<char>(0x0F), exe += static_cast<char>(0x84);
    exe += std::string(4, static_cast<char>(rng() % 4));
    exe += static_cast<char>(0x90 + rng() % 8);
  }
  WriteFile(root / "bin" / "app.exe", exe);
  // ARM64 words: BL and ADRP among others.
  std::string arm;
  for (int i = 0; i < 50000; ++i) {
    std::uint32_t w = i % 3 == 0 ? 0x94000000u | (rng() % 4096) : (i % 3 == 1 ? 0x90000000u | (rng() % 32) : rng());
    for (int k = 0; k < 4; ++k) arm += static_cast<char>(w >> (8 * k));
  }
  WriteFile(root / "bin" / "arm64.bin", arm);
  WriteFile(root / "empty.txt", "");
  fs::create_directories(root / "empty folder");
  fs::create_directories(root / "a" / "b" / "c");
  WriteFile(root / "a" / "b" / "c" / "deep.txt", "deep\n");
  WriteFile(root / "中文目录" / "Ünïcødé файл.txt", "unicode\n");
  WriteFile(root / "中文目录" / "\xF0\x9F\x98\x80.txt", "emoji\n");
  // Distinct times, with fractions of a second, on files and folders (folders last).
  std::int64_t t = 1600000000;
  std::vector<fs::path> dirs;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_directory()) dirs.push_back(e.path());
    else SetTime(e.path(), t += 3600, 123456700);
  }
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) SetTime(*it, t += 86400, 500000000);
}

std::string CompareTrees(const fs::path& a, const fs::path& b) {
  struct Node {
    bool dir;
    std::int64_t mtime;
  };
  auto scan = [](const fs::path& root) {
    std::map<std::string, Node> m;
    for (auto& e : fs::recursive_directory_iterator(root)) {
      struct stat st;
      lstat(e.path().c_str(), &st);
      m[fs::relative(e.path(), root).string()] = {S_ISDIR(st.st_mode) != 0,
                                                  st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec};
    }
    return m;
  };
  auto ma = scan(a), mb = scan(b);
  for (auto& [name, node] : ma) {
    auto it = mb.find(name);
    if (it == mb.end()) return "only in first: " + name;
    if (it->second.dir != node.dir) return "file vs folder: " + name;
    if (it->second.mtime != node.mtime) return "time differs: " + name;
    if (!node.dir && ReadFile(a / name) != ReadFile(b / name)) return "bytes differ: " + name;
  }
  for (auto& [name, node] : mb)
    if (!ma.count(name)) return "only in second: " + name;
  return "";
}

namespace {

void Num(std::string& s, std::uint64_t v) { Num7z(s, v); }
void U32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}
void U64(std::string& s, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) s += static_cast<char>(v >> (8 * i));
}
std::string Bits(const std::vector<bool>& bits) {
  std::string s((bits.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) s[i / 8] = static_cast<char>(s[i / 8] | (0x80 >> (i % 8)));
  return s;
}

}  // namespace

// 7z NUMBER, always in its 9-byte form (valid, and simple).
void Num7z(std::string& s, std::uint64_t v) {
  s += static_cast<char>(0xFF);
  for (int i = 0; i < 8; ++i) s += static_cast<char>(v >> (8 * i));
}

Lzma CompressLzma(const std::string& data) {
  TempDir tmp;
  WriteFile(tmp / "in", data);
  std::string out;
  if (Run("xz --format=lzma --lzma1=preset=1,dict=1MiB -c " + Quote((tmp / "in").string()) + " 2>/dev/null", &out) != 0 ||
      out.size() < 13)
    std::abort();
  return {out.substr(0, 5), out.substr(13)};
}

namespace {

// The signature header in front of a next header at `headerPos` (from the file's start).
std::string SignatureHeader(std::uint64_t headerPos, const std::string& header) {
  std::string sig("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  std::string tail;
  U64(tail, headerPos - 32);
  U64(tail, header.size());
  U32(tail, sfxcore::Crc32(0, header.data(), header.size()));
  U32(sig, sfxcore::Crc32(0, tail.data(), tail.size()));
  return sig + tail;
}

// The packed header at `pos`, then the encoded header that describes it.
void AppendEncodedHeader(Crafted& c, std::uint64_t pos, const std::string& header, std::uint64_t declared) {
  Lzma z = CompressLzma(header);
  std::string h;
  h += '\x17';  // encoded header: streams info of one LZMA folder
  h += '\x06';
  Num(h, pos - 32);
  Num(h, 1);
  h += '\x09';
  Num(h, z.stream.size());
  h += '\x00';
  h += '\x07';
  h += '\x0B';
  Num(h, 1);
  h += '\x00';
  Num(h, 1);
  h += '\x23';  // id of 3 bytes, with properties
  h += std::string("\x03\x01\x01", 3);
  Num(h, z.props.size());
  h += z.props;
  h += '\x0C';
  Num(h, declared == UINT64_MAX ? header.size() : declared);
  h += '\x00';
  h += '\x00';
  c.parts.emplace_back(pos, z.stream);
  pos += z.stream.size();
  c.parts.emplace_back(0, SignatureHeader(pos, h));
  c.parts.emplace_back(pos, h);
  c.size = pos + h.size();
}

}  // namespace

Crafted EncodedHeader7z(const std::string& header, std::uint64_t declared) {
  Crafted c;
  AppendEncodedHeader(c, 32, header, declared);
  return c;
}

std::string Crafted::Flat() const {
  std::string s(static_cast<std::size_t>(size), '\0');
  for (auto& [at, bytes] : parts) s.replace(static_cast<std::size_t>(at), bytes.size(), bytes);
  return s;
}

void Crafted::WriteTo(const fs::path& path) const {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (auto& [at, bytes] : parts) (void)!pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
  (void)!ftruncate(fd, static_cast<off_t>(size));
  close(fd);
}

Crafted Write7z(const std::vector<Item>& items, const WriterOptions& options) {
  Crafted c;
  std::uint64_t pos = 32 + options.packPos;
  std::vector<std::uint64_t> sizes;
  std::vector<std::uint32_t> crcs;
  std::vector<bool> hasCrc, emptyStream, emptyFile;
  for (const Item& it : items) {
    std::uint64_t size = it.size == UINT64_MAX ? it.data.size() : it.size;
    bool stream = !it.isDir && size > 0;
    emptyStream.push_back(!stream);
    if (!stream) {
      emptyFile.push_back(!it.isDir);
      continue;
    }
    c.parts.emplace_back(pos, it.data);
    pos += size;
    sizes.push_back(size);
    crcs.push_back(sfxcore::Crc32(0, it.data.data(), it.data.size()));
    hasCrc.push_back(it.hasCrc);
  }
  std::string h;
  h += '\x01';  // header
  if (!sizes.empty()) {
    h += '\x04';  // main streams
    h += '\x06';
    Num(h, options.packPos);
    Num(h, sizes.size());
    h += '\x09';
    for (auto v : sizes) Num(h, v);
    h += '\x00';
    h += '\x07';
    h += '\x0B';
    Num(h, sizes.size());
    h += '\x00';
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      Num(h, 1);
      h += static_cast<char>(options.method.size() | (options.props.empty() ? 0 : 0x20));
      h += options.method;
      if (!options.props.empty()) {
        Num(h, options.props.size());
        h += options.props;
      }
    }
    h += '\x0C';
    for (auto v : sizes) Num(h, v);
    h += '\x00';
    h += '\x08';
    h += '\x0A';
    h += '\x00';
    h += Bits(hasCrc);
    for (std::size_t i = 0; i < crcs.size(); ++i)
      if (hasCrc[i]) U32(h, crcs[i]);
    h += '\x00';
    h += '\x00';
  }
  h += '\x05';  // files
  Num(h, items.size());
  bool anyEmpty = false;
  for (bool b : emptyStream) anyEmpty = anyEmpty || b;
  if (anyEmpty) {
    std::string b = Bits(emptyStream);
    h += '\x0E';
    Num(h, b.size());
    h += b;
    b = Bits(emptyFile);
    h += '\x0F';
    Num(h, b.size());
    h += b;
  }
  std::string names(1, '\0');
  for (const Item& it : items) {
    for (char16_t ch : it.name) names += static_cast<char>(ch), names += static_cast<char>(ch >> 8);
    names += std::string(2, '\0');
  }
  h += '\x11';
  Num(h, names.size());
  h += names;
  h += '\x00';
  h += '\x00';
  if (options.compressHeader) {
    AppendEncodedHeader(c, pos, h, UINT64_MAX);
    return c;
  }
  c.parts.emplace_back(0, SignatureHeader(pos, h));
  c.parts.emplace_back(pos, h);
  c.size = pos + h.size();
  return c;
}

}  // namespace sfxtest
