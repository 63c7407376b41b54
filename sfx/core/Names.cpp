// Name checks done before anything is written: every archive name must stay
// inside the target folder and be storable on Windows.
#include "Internal.h"

namespace sfxcore {
namespace {

bool EqualNoCase(std::string_view a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != b[i]) return false;
  }
  return true;
}

// CON, NUL, COM1 ... with or without an extension, as Windows sees them.
bool IsDeviceName(std::string_view part) {
  std::size_t dot = part.find('.');
  std::string_view base = part.substr(0, dot);
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* n : kNames)
    if (EqualNoCase(base, n)) return true;
  if (base.size() >= 4 && (EqualNoCase(base.substr(0, 3), "COM") || EqualNoCase(base.substr(0, 3), "LPT"))) {
    std::string_view d = base.substr(3);
    if (d.size() == 1 && d[0] >= '1' && d[0] <= '9') return true;
    // COM¹, COM², COM³ are devices too.
    if (d == "\xC2\xB9" || d == "\xC2\xB2" || d == "\xC2\xB3") return true;
  }
  return false;
}

}  // namespace

std::string CheckName(std::string_view name, std::string* normalized) {
  std::string out;
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return "绝对路径";
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && name[end] != '/' && name[end] != '\\') ++end;
    std::string_view part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return "含有“..”上级目录";
    for (char ch : part) {
      unsigned char c = static_cast<unsigned char>(ch);
      if (c == ':') return "含有盘符或冒号";
      if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
        return "含有 Windows 不允许的字符";
    }
    if (IsDeviceName(part)) return "是保留的设备名";
    if (!out.empty()) out += '/';
    out += part;
  }
  if (out.empty()) return "名称为空";
  if (normalized) *normalized = out;
  return std::string();
}

// Upper-cases the letters Windows folds when it compares names: ASCII,
// Latin-1, Latin Extended-A, Greek, Cyrillic and the full-width forms.
std::string FoldName(const std::string& name) {
  std::u16string w = Utf8ToUtf16(name);
  for (char16_t& c : w) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    else if (c < 0xE0) continue;
    else if (c <= 0xFE && c != 0xF7) c = static_cast<char16_t>(c - 32);
    else if (c == 0xFF) c = 0x178;
    else if (c >= 0x100 && c <= 0x17F) {
      bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
      if (oddLower ? (c & 1) == 0 : (c & 1) == 1) {
        if (c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) c = static_cast<char16_t>(c - 1);
      }
    } else if ((c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)) c = static_cast<char16_t>(c - 32);
    else if (c >= 0x430 && c <= 0x44F) c = static_cast<char16_t>(c - 32);
    else if (c >= 0x450 && c <= 0x45F) c = static_cast<char16_t>(c - 80);
    else if (c >= 0xFF41 && c <= 0xFF5A) c = static_cast<char16_t>(c - 32);
  }
  return Utf16ToUtf8(w);
}

}  // namespace sfxcore
