#pragma once
// A PE32/PE32+ file's headers and sections as the editor needs them, and the
// checksum of the file it writes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rsrc/FormatError.h"

namespace tarvelo::rsrc {

struct Section {
  std::uint32_t headerOffset = 0;  // of its 40-byte header in the file
  char name[8] = {};
  std::uint32_t virtualSize = 0;
  std::uint32_t virtualAddress = 0;
  std::uint32_t sizeOfRawData = 0;
  std::uint32_t pointerToRawData = 0;
  std::uint32_t characteristics = 0;
};

struct PeLayout {
  bool pe32Plus = false;
  std::uint32_t peOffset = 0;        // "PE\0\0"
  std::uint32_t optionalOffset = 0;  // the optional header
  std::uint32_t sectionTableOffset = 0;
  std::uint32_t sectionAlignment = 0;
  std::uint32_t fileAlignment = 0;
  std::uint32_t sizeOfHeaders = 0;
  std::uint32_t checkSum = 0;
  std::uint32_t dataDirectoryCount = 0;
  std::uint32_t dataDirectoryOffset = 0;
  std::uint32_t pointerToSymbolTable = 0;
  std::vector<Section> sections;
  std::uint64_t imageEnd = 0;  // end of the headers and of every section's raw data
  std::uint64_t fileSize = 0;
};

// How many leading bytes ParseHeaders needs at most.
inline constexpr std::size_t kHeaderProbe = 1 << 20;
// Largest image (headers and sections) the editor loads.
inline constexpr std::uint64_t kMaxImage = std::uint64_t{1} << 30;

// `head` is the file's start (up to kHeaderProbe bytes), `fileSize` its size.
// Throws FormatError for anything that is not a sound PE32/PE32+ file and for
// a signed one.
PeLayout ParseHeaders(std::string_view head, std::uint64_t fileSize);

// The PE checksum as an incremental sum over the file's bytes.
class PeChecksum {
 public:
  void Add(std::string_view bytes);
  std::uint32_t Finish(std::uint64_t fileLength) const;

 private:
  std::uint64_t sum_ = 0;
  bool odd_ = false;  // a byte is waiting for its partner
  std::uint8_t pending_ = 0;
};

}  // namespace tarvelo::rsrc
