#pragma once
// What the engine's files share and nobody else needs: bounded little-endian
// access, the PE fields the readers and the writer both touch, and the
// command's words and paths. Not part of the engine's interface.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rsrc/FormatError.h"
#include "rsrc/PeLayout.h"

namespace tarvelo::rsrc {

// ---- little-endian access with bounds ----

[[noreturn]] inline void PastEnd(const char* what) {
  throw FormatError(std::string(*what ? what : "a header field") + " lies past the end of the data");
}

inline std::uint16_t U16(std::string_view b, std::uint64_t at, const char* what) {
  if (at > b.size() || b.size() - at < 2) PastEnd(what);
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

inline std::uint32_t U32(std::string_view b, std::uint64_t at, const char* what) {
  if (at > b.size() || b.size() - at < 4) PastEnd(what);
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

inline void Put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xff);
  b[at + 1] = static_cast<char>(v >> 8);
}

inline void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i) & 0xff);
}

inline void Append16(std::string& b, std::uint16_t v) {
  b.push_back(static_cast<char>(v & 0xff));
  b.push_back(static_cast<char>(v >> 8));
}

inline void Append32(std::string& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i) & 0xff));
}

inline std::uint64_t AlignUp(std::uint64_t v, std::uint64_t a) { return (v + a - 1) / a * a; }

// ---- PE fields ----

inline constexpr std::uint32_t kDirResource = 2;
inline constexpr std::uint32_t kDirSecurity = 4;
inline constexpr std::size_t kMaxSections = 96;

inline std::uint32_t OptCheckSum(const PeLayout& l) { return l.optionalOffset + 64; }
inline std::uint32_t CoffNumberOfSections(const PeLayout& l) { return l.peOffset + 6; }
inline std::uint32_t CoffPointerToSymbolTable(const PeLayout& l) { return l.peOffset + 12; }

// The addresses a section takes: the larger of its virtual and raw sizes.
inline std::uint64_t VirtualSpan(const Section& s) { return std::max<std::uint64_t>(s.virtualSize, s.sizeOfRawData); }

// ---- the command's words and paths ----

inline std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

inline std::string Folder(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace tarvelo::rsrc
