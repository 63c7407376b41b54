#pragma once
// Bounded little-endian access for the engine's readers and writers; not part
// of the engine's interface.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rsrc/FormatError.h"

namespace tarvelo::rsrc {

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

}  // namespace tarvelo::rsrc
