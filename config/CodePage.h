#pragma once
// The ANSI code page: the byte encoding of every text the builder handles.
// On Linux it is the locale's character set; plain ASCII (the C locale)
// counts as UTF-8.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvelo {

class CodePageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A character that the target code page has no form for.
class UnrepresentableText : public CodePageError {
 public:
  using CodePageError::CodePageError;
};

class CodePage {
 public:
  // Accepts iconv names ("GBK", "CP1252", "UTF-8") and Windows numbers
  // ("936", "65001", "cp936"). Throws CodePageError for an unknown one.
  explicit CodePage(std::string_view name);
  static const CodePage& Utf8();

  const std::string& Name() const { return name_; }

  // Every character becomes its UTF-8 form; a byte that starts no valid
  // character becomes U+FFFD, as the Windows conversion does.
  std::string ToUtf8(std::string_view ansi) const;
  // Throws UnrepresentableText for a character the page cannot hold and for
  // malformed UTF-8.
  std::string FromUtf8(std::string_view utf8) const;
  // As FromUtf8, but a character the page cannot hold becomes "?", as the
  // Windows conversion does; for texts the program shows, never for data.
  std::string FromUtf8Lossy(std::string_view utf8) const;

  // Position of the first character equal to the ASCII character c, searching
  // by characters: a trail byte of a double-byte character never matches.
  std::size_t FindFirst(std::string_view ansi, char c) const;

 private:
  std::size_t CharLength(std::string_view rest) const;

  std::string name_;
  bool multiByte_ = false;        // some byte >= 0x80 only starts a character
  unsigned char leadBytes_[32] = {};  // bit set: the byte starts a multi-byte character
};

// Maps "936" to "CP936", "65001" to "UTF-8", and the locale's plain-ASCII
// names to "UTF-8"; other names pass unchanged.
std::string NormalizeCodePageName(std::string_view name);

// The process's ANSI code page: the locale's unless set explicitly.
const CodePage& AnsiCodePage();
void SetAnsiCodePage(const CodePage& page);

// Replaces the first occurrence of the ASCII character c, searched by
// characters, with two of it. The block builders' only escaping rule.
std::string DoubleFirst(std::string text, char c, const CodePage& page);

}  // namespace tarvelo
