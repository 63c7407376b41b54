#pragma once
// The PE fields that both the readers and the writer touch; not part of the
// engine's interface.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "rsrc/PeLayout.h"

namespace tarvelo::rsrc {

inline constexpr std::uint32_t kDirResource = 2;
inline constexpr std::uint32_t kDirSecurity = 4;
inline constexpr std::size_t kMaxSections = 96;

inline std::uint32_t OptCheckSum(const PeLayout& l) { return l.optionalOffset + 64; }
inline std::uint32_t CoffNumberOfSections(const PeLayout& l) { return l.peOffset + 6; }
inline std::uint32_t CoffPointerToSymbolTable(const PeLayout& l) { return l.peOffset + 12; }

// The addresses a section takes: the larger of its virtual and raw sizes.
inline std::uint64_t VirtualSpan(const Section& s) { return std::max<std::uint64_t>(s.virtualSize, s.sizeOfRawData); }

}  // namespace tarvelo::rsrc
