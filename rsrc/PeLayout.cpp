#include "rsrc/PeLayout.h"

#include <algorithm>
#include <cstring>

#include "rsrc/Bytes.h"
#include "rsrc/PeFields.h"

namespace tarvelo::rsrc {
namespace {

bool IsPowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// What the loader maps: the virtual size when given, else the raw size.
std::uint64_t LoadedSpan(const Section& s) { return s.virtualSize != 0 ? s.virtualSize : s.sizeOfRawData; }

}  // namespace

PeLayout ParseHeaders(std::string_view head, std::uint64_t fileSize) {
  PeLayout l;
  l.fileSize = fileSize;
  if (head.size() < 64 || head.substr(0, 2) != "MZ") throw FormatError("not a Windows program (no MZ header)");
  l.peOffset = U32(head, 0x3c, "the PE header");
  if (l.peOffset > head.size() || head.size() - l.peOffset < 24 || head.substr(l.peOffset, 4) != std::string_view("PE\0\0", 4))
    throw FormatError("not a PE file (no PE signature)");
  std::size_t sectionCount = U16(head, CoffNumberOfSections(l), "");
  l.pointerToSymbolTable = U32(head, CoffPointerToSymbolTable(l), "");
  std::uint16_t optionalSize = U16(head, l.peOffset + 20, "");
  l.optionalOffset = l.peOffset + 24;
  if (sectionCount > kMaxSections) throw FormatError("the PE file lists too many sections");
  std::uint16_t magic = U16(head, l.optionalOffset, "the optional header");
  if (magic == 0x20b) {
    l.pe32Plus = true;
  } else if (magic != 0x10b) {
    throw FormatError("not a PE32 or PE32+ file (unknown optional header)");
  }
  std::uint32_t countAt = l.optionalOffset + (l.pe32Plus ? 108 : 92);
  l.dataDirectoryOffset = countAt + 4;
  if (optionalSize < l.dataDirectoryOffset - l.optionalOffset) throw FormatError("the PE optional header is too short");
  l.dataDirectoryCount = U32(head, countAt, "the optional header");
  if (l.dataDirectoryCount > 16 || (l.dataDirectoryOffset - l.optionalOffset) + 8 * l.dataDirectoryCount > optionalSize)
    throw FormatError("the PE data directory does not fit its header");
  if (l.dataDirectoryCount <= kDirResource) throw FormatError("the PE file has no room for a resource directory");
  l.sectionAlignment = U32(head, l.optionalOffset + 32, "");
  l.fileAlignment = U32(head, l.optionalOffset + 36, "");
  l.sizeOfHeaders = U32(head, l.optionalOffset + 60, "");
  l.checkSum = U32(head, OptCheckSum(l), "");
  if (!IsPowerOfTwo(l.fileAlignment) || !IsPowerOfTwo(l.sectionAlignment) || l.fileAlignment > 0x10000 ||
      l.sectionAlignment < l.fileAlignment)
    throw FormatError("the PE file's alignments are invalid");
  if (l.dataDirectoryCount > kDirSecurity && U32(head, l.dataDirectoryOffset + 8 * kDirSecurity + 4, "") != 0)
    throw FormatError("the file is signed; changing it would break the signature");
  l.sectionTableOffset = l.optionalOffset + optionalSize;
  std::uint64_t tableEnd = std::uint64_t{l.sectionTableOffset} + 40 * sectionCount;
  if (tableEnd > head.size()) throw FormatError("the PE section table lies past the end of the file");
  if (l.sizeOfHeaders > fileSize || l.sizeOfHeaders < tableEnd) throw FormatError("the PE header size is invalid");
  l.imageEnd = l.sizeOfHeaders;
  for (std::size_t i = 0; i < sectionCount; ++i) {
    Section s;
    s.headerOffset = static_cast<std::uint32_t>(l.sectionTableOffset + 40 * i);
    std::memcpy(s.name, head.data() + s.headerOffset, 8);
    s.virtualSize = U32(head, s.headerOffset + 8, "");
    s.virtualAddress = U32(head, s.headerOffset + 12, "");
    s.sizeOfRawData = U32(head, s.headerOffset + 16, "");
    s.pointerToRawData = U32(head, s.headerOffset + 20, "");
    s.characteristics = U32(head, s.headerOffset + 36, "");
    if (s.sizeOfRawData != 0) {
      std::uint64_t end = std::uint64_t{s.pointerToRawData} + s.sizeOfRawData;
      if (end > fileSize) throw FormatError("a PE section lies past the end of the file");
      if (s.pointerToRawData < tableEnd) throw FormatError("a PE section overlaps the headers");
      l.imageEnd = std::max(l.imageEnd, end);
    }
    if (std::uint64_t{s.virtualAddress} + VirtualSpan(s) > 0xffffffffu) throw FormatError("a PE section lies beyond 4 GiB");
    l.sections.push_back(s);
  }
  // Sections may not share addresses: which one an RVA means must be clear.
  std::vector<const Section*> byAddress;
  for (const Section& s : l.sections)
    if (LoadedSpan(s) != 0) byAddress.push_back(&s);
  std::sort(byAddress.begin(), byAddress.end(),
            [](const Section* a, const Section* b) { return a->virtualAddress < b->virtualAddress; });
  for (std::size_t i = 1; i < byAddress.size(); ++i) {
    if (std::uint64_t{byAddress[i - 1]->virtualAddress} + LoadedSpan(*byAddress[i - 1]) > byAddress[i]->virtualAddress)
      throw FormatError("two PE sections overlap in memory");
  }
  if (l.imageEnd > kMaxImage) throw FormatError("the PE image is too large");
  return l;
}

void PeChecksum::Add(std::string_view bytes) {
  std::size_t i = 0;
  if (odd_ && !bytes.empty()) {
    sum_ += pending_ | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0])) << 8;
    odd_ = false;
    i = 1;
  }
  for (; i + 1 < bytes.size(); i += 2)
    sum_ += static_cast<unsigned char>(bytes[i]) | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
  if (i < bytes.size()) {
    pending_ = static_cast<std::uint8_t>(bytes[i]);
    odd_ = true;
  }
}

std::uint32_t PeChecksum::Finish(std::uint64_t fileLength) const {
  std::uint64_t sum = sum_ + (odd_ ? pending_ : 0);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + fileLength);
}

}  // namespace tarvelo::rsrc
