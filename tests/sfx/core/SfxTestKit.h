#pragma once
// Helpers for the core's tests: temporary folders, running 7zz and the tool,
// comparing extracted trees, and a small 7z writer for archives 7zz will not make.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "TestKit.h"

namespace sfxcore {
struct Result;
// A result in English words, for the tests' failure messages.
std::ostream& operator<<(std::ostream& os, const Result& r);
}  // namespace sfxcore

namespace sfxtest {

namespace fs = std::filesystem;

// The kit's scratch folder; a name in it comes back as a path, which these
// tests join further.
class TempDir : public testkit::ScratchDir {
 public:
  fs::path operator/(const std::string& name) const { return path() / name; }
};

using testkit::Quote;
// Runs a shell command; returns its exit code (standard output and error
// appended to `out` when given).
int Run(const std::string& command, std::string* out = nullptr);
// tarvelo-unsfx with arguments, in the C locale (so its messages are
// English); exit code, stderr+stdout in *out.
int Unsfx(const std::string& args, std::string* out = nullptr);

void WriteFile(const fs::path& path, const std::string& bytes);
std::string ReadFile(const fs::path& path);

// Mixed content: text, random bytes, an x86 PE-like and an ARM64-like binary,
// empty files and folders, Unicode names, set modification times.
void MakeTree(const fs::path& root);

// Empty when both trees hold the same names, bytes and modification times.
std::string CompareTrees(const fs::path& a, const fs::path& b);

// Bytes of a minimal PE image whose last section ends at 0x400.
std::string FakeModule();
// An installer: module + block (when not empty) + archive.
std::string Installer(const std::string& block, const std::string& archive);

// Hand-made archives: one Copy folder per non-empty file, plain header.
struct Item {
  std::u16string name;
  std::string data;
  bool isDir = false;
  bool hasCrc = true;
  std::uint64_t size = UINT64_MAX;  // declared size (default: data.size())
};
struct WriterOptions {
  std::uint64_t packPos = 0;                  // gap before the packed data
  std::string method = std::string(1, '\0');  // coder id bytes (Copy)
  std::string props;                          // coder properties (none)
  bool compressHeader = false;                // the header LZMA-encoded, as 7zz writes it
};
// The archive as pieces at offsets; gaps (packPos, declared sizes beyond the
// data) are holes, so a file of many GiB costs nothing on disk.
struct Crafted {
  std::vector<std::pair<std::uint64_t, std::string>> parts;
  std::uint64_t size = 0;
  std::string Flat() const;            // gaps as zero bytes (small archives only)
  void WriteTo(const fs::path& path) const;  // sparse
};
Crafted Write7z(const std::vector<Item>& items, const WriterOptions& options = {});

// 7z NUMBER (its 9-byte form), for headers made by hand.
void Num7z(std::string& s, std::uint64_t v);
// Raw LZMA of `data` as 7z's LZMA coder stores it (made by xz): the 5
// property bytes and the stream.
struct Lzma {
  std::string props, stream;
};
Lzma CompressLzma(const std::string& data);
// An archive of nothing but an LZMA-encoded header: `header` starts with its
// kHeader byte (0x01); `declared` is the unpacked size claimed for it.
Crafted EncodedHeader7z(const std::string& header, std::uint64_t declared = UINT64_MAX);

// A command line's arguments after the program's name, split as
// CommandLineToArgvW and the C runtime do: blanks separate outside quotes;
// 2n backslashes before a quote are n and the quote opens or closes, 2n+1
// are n and a literal quote; other backslashes are literal; "" inside quotes
// is a literal quote.
std::vector<std::string> SplitWindowsArguments(const std::string& line);

// 7z writers other than 7zz, called as their users call them: each command
// runs in the folder that holds src/ and writes x.7z.
struct WriterCase {
  const char* label;
  const char* command;
};
inline void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.label; }
inline const WriterCase kOtherWriters[] = {
    {"Bsdtar", "bsdtar --format 7zip -cf x.7z -C src ."},
    {"Py7zr", "/usr/bin/python3 -c \"import py7zr\nwith py7zr.SevenZipFile('x.7z', 'w') as z: z.writeall('src')\""},
};

}  // namespace sfxtest
