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

// Windows paths end at 32767 UTF-16 units, the target folder included.
constexpr std::size_t kMaxNameUnits = 32000;

}  // namespace

NameRule CheckName(std::string_view name, std::string* normalized) {
  std::string out;
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return NameRule::Absolute;
  bool dotOnly = false;  // "." or "./": the target folder itself
  std::size_t start = 0, units = 0, levels = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && name[end] != '/' && name[end] != '\\') ++end;
    std::string_view part = name.substr(start, end - start);
    start = end + 1;
    if (part == ".") dotOnly = true;
    if (part.empty() || part == ".") continue;
    if (part == "..") return NameRule::DotDot;
    for (char ch : part) {
      unsigned char c = static_cast<unsigned char>(ch);
      if (c == ':') return NameRule::Colon;
      if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
        return NameRule::BadCharacter;
      // UTF-16 length: one unit per sequence, two for a 4-byte one.
      units += (c & 0xC0) != 0x80;
      units += c >= 0xF0;
    }
    // Windows drops a trailing dot or space when it opens such a name.
    if (part.back() == '.' || part.back() == ' ') return NameRule::TrailingDotOrSpace;
    if (IsDeviceName(part)) return NameRule::DeviceName;
    if (!out.empty()) out += '/', ++units;
    out += part;
    if (units > kMaxNameUnits || ++levels > kMaxLevels) return NameRule::TooLong;
  }
  if (out.empty() && !dotOnly) return NameRule::Empty;
  if (normalized) *normalized = out;
  return NameRule::None;
}

std::pair<std::size_t, bool> ChildTable::Insert(std::size_t parent, std::u16string_view name) {
  std::uint64_t h = 14695981039346656037ull ^ parent;
  for (char16_t c : name) h = (h ^ c) * 1099511628211ull;
  if ((count_ + 1) * 2 > slots_.size()) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{0, 0, 0, 0, 0});
    for (const Slot& o : old) {
      if (!o.number) continue;
      std::size_t i = static_cast<std::size_t>(o.hash) & (slots_.size() - 1);
      while (slots_[i].number) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = o;
    }
  }
  std::size_t i = static_cast<std::size_t>(h) & (slots_.size() - 1);
  for (;; i = (i + 1) & (slots_.size() - 1)) {
    Slot& s = slots_[i];
    if (!s.number) break;
    if (s.hash == h && s.parent == parent && std::u16string_view(names_).substr(s.start, s.length) == name)
      return {s.number - 1, false};
  }
  slots_[i] = Slot{parent, names_.size(), name.size(), ++count_, h};
  names_.append(name);
  return {count_ - 1, true};
}

}  // namespace sfxcore
