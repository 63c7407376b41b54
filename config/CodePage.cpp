#include "config/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <optional>

#include "platform/Platform.h"

namespace tarvelo {
namespace {

class Iconv {
 public:
  Iconv(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

bool IsUtf8Name(std::string_view n) {
  std::string u;
  for (char c : n)
    if (c != '-' && c != '_') u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u == "UTF8";
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Converts in, calling onBad(position) for a sequence the source cannot
// decode; onBad returns how many input bytes to skip.
template <typename OnBad>
std::string Convert(const Iconv& cd, std::string_view in, OnBad onBad) {
  std::string out;
  out.reserve(in.size() * 2 + 8);
  iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
  char buf[4096];
  std::size_t pos = 0;
  while (pos < in.size()) {
    char* src = const_cast<char*>(in.data() + pos);
    std::size_t srcLeft = in.size() - pos;
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    std::size_t r = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
    int err = errno;
    out.append(buf, static_cast<std::size_t>(dst - buf));
    pos = in.size() - srcLeft;
    if (r != static_cast<std::size_t>(-1)) break;
    if (err == E2BIG) continue;
    // EILSEQ, or EINVAL for a sequence cut off at the end.
    pos += onBad(pos, out);
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace

std::string NormalizeCodePageName(std::string_view name) {
  std::string n(name);
  bool digits = !n.empty();
  for (char c : n) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits) return n == "65001" ? "UTF-8" : "CP" + n;
  std::string upper;
  for (char c : n) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "ANSI_X3.4-1968" || upper == "ASCII" || upper == "US-ASCII" || upper == "POSIX" || upper == "C" ||
      IsUtf8Name(upper) || upper == "CP65001")
    return "UTF-8";
  return n;
}

CodePage::CodePage(std::string_view name) : name_(NormalizeCodePageName(name)) {
  Iconv to(std::string("UTF-8"), name_), from(name_, std::string("UTF-8"));
  if (name_.empty() || !to.ok() || !from.ok()) throw CodePageError("unknown code page: " + std::string(name));
  if (IsUtf8Name(name_)) return;
  // A byte that alone is an incomplete sequence starts a multi-byte character.
  for (int b = 0x80; b < 0x100; ++b) {
    char in = static_cast<char>(b);
    char* src = &in;
    std::size_t srcLeft = 1;
    char out[16];
    char* dst = out;
    std::size_t dstLeft = sizeof out;
    iconv(to.get(), nullptr, nullptr, nullptr, nullptr);
    if (iconv(to.get(), &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) && errno == EINVAL) {
      leadBytes_[b >> 3] |= static_cast<unsigned char>(1u << (b & 7));
      multiByte_ = true;
    }
  }
}

const CodePage& CodePage::Utf8() {
  static const CodePage page("UTF-8");
  return page;
}

std::size_t CodePage::CharLength(std::string_view rest) const {
  auto b = static_cast<unsigned char>(rest[0]);
  if (!(leadBytes_[b >> 3] & (1u << (b & 7)))) return 1;
  Iconv to(std::string("UTF-8"), name_);
  for (std::size_t n = 2; n <= 4 && n <= rest.size(); ++n) {
    char* src = const_cast<char*>(rest.data());
    std::size_t srcLeft = n;
    char out[32];
    char* dst = out;
    std::size_t dstLeft = sizeof out;
    if (iconv(to.get(), &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1)) return n;
    if (errno == EILSEQ) return 1;
    iconv(to.get(), nullptr, nullptr, nullptr, nullptr);
  }
  return 1;
}

std::size_t CodePage::FindFirst(std::string_view ansi, char c) const {
  // In UTF-8 and single-byte pages no ASCII byte is ever part of another character.
  if (!multiByte_) return ansi.find(c);
  for (std::size_t i = 0; i < ansi.size();) {
    auto b = static_cast<unsigned char>(ansi[i]);
    if (b < 0x80 && ansi[i] == c) return i;
    i += b < 0x80 ? 1 : CharLength(ansi.substr(i));
  }
  return std::string_view::npos;
}

std::string CodePage::ToUtf8(std::string_view ansi) const {
  Iconv cd(std::string("UTF-8"), name_);
  return Convert(cd, ansi, [](std::size_t, std::string& out) {
    out += kReplacement;
    return std::size_t{1};
  });
}

std::string CodePage::FromUtf8(std::string_view utf8) const {
  Iconv cd(name_, std::string("UTF-8"));
  return Convert(cd, utf8, [&](std::size_t pos, std::string&) -> std::size_t {
    // Name the character that could not be converted.
    std::size_t len = 1;
    auto b = static_cast<unsigned char>(utf8[pos]);
    if (b >= 0xF0) len = 4; else if (b >= 0xE0) len = 3; else if (b >= 0xC0) len = 2;
    std::string ch(utf8.substr(pos, len));
    throw UnrepresentableText("the character \"" + ch + "\" cannot be written in code page " + name_);
  });
}

std::string CodePage::FromUtf8Lossy(std::string_view utf8) const {
  Iconv cd(name_, std::string("UTF-8"));
  return Convert(cd, utf8, [&](std::size_t pos, std::string& out) -> std::size_t {
    out += '?';
    auto b = static_cast<unsigned char>(utf8[pos]);
    std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return std::min(len, utf8.size() - pos);
  });
}

namespace {
std::mutex gAnsiMutex;
std::optional<CodePage> gAnsi;
}  // namespace

const CodePage& AnsiCodePage() {
  std::lock_guard lock(gAnsiMutex);
  if (!gAnsi) {
    try {
      gAnsi.emplace(platform::LocaleCodeSet());
    } catch (const CodePageError&) {
      gAnsi.emplace("UTF-8");
    }
  }
  return *gAnsi;
}

void SetAnsiCodePage(const CodePage& page) {
  std::lock_guard lock(gAnsiMutex);
  gAnsi = page;
}

std::string DoubleFirst(std::string text, char c, const CodePage& page) {
  std::size_t at = page.FindFirst(text, c);
  if (at != std::string::npos) text.insert(at, 1, c);
  return text;
}

}  // namespace tarvelo
