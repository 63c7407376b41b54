#pragma once
// The two ways Crc32 (SfxCore.h) computes, reachable alone so that tests can
// hold each against a reference whatever the processor picks.
#include <cstddef>
#include <cstdint>

namespace sfxcore::crc {

// Eight tables of 256 entries, built on first use; any processor.
std::uint32_t Sliced(std::uint32_t crc, const void* data, std::size_t size);
// Carry-less multiplication (PCLMULQDQ with SSE4.1) where the processor has it.
bool HasFolding();
std::uint32_t Folded(std::uint32_t crc, const void* data, std::size_t size);  // only when HasFolding()

}  // namespace sfxcore::crc
