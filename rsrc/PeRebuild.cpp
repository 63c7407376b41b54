#include "rsrc/PeRebuild.h"

#include <algorithm>
#include <cstring>

#include "rsrc/Bytes.h"
#include "rsrc/PeFields.h"

namespace tarvelo::rsrc {
namespace {

constexpr std::uint32_t kScnInitializedData = 0x40;
constexpr std::uint32_t kScnMemRead = 0x40000000;

std::uint32_t OptSizeOfInitializedData(const PeLayout& l) { return l.optionalOffset + 8; }
std::uint32_t OptSizeOfImage(const PeLayout& l) { return l.optionalOffset + 56; }

// The section that holds the resources and nothing else, or null: the tree
// starts it and no other directory entry points into it, and its bytes are its
// own (no other section's raw data and no header reaches into them).
const Section* OwnResourceSection(const PeLayout& layout, std::string_view image) {
  const Section* own = nullptr;
  std::uint32_t resRva = U32(image, layout.dataDirectoryOffset + 8 * kDirResource, "");
  for (const Section& s : layout.sections)
    if (resRva != 0 && resRva == s.virtualAddress && s.sizeOfRawData != 0) own = &s;
  if (!own) return nullptr;
  const std::uint64_t begin = own->virtualAddress, end = begin + VirtualSpan(*own);
  bool shared = false;
  for (std::uint32_t d = 0; d < layout.dataDirectoryCount; ++d) {
    if (d == kDirResource || d == kDirSecurity) continue;
    std::uint32_t rva = U32(image, layout.dataDirectoryOffset + 8 * d, "");
    std::uint32_t size = U32(image, layout.dataDirectoryOffset + 8 * d + 4, "");
    if (size != 0 && rva >= begin && rva < end) shared = true;
  }
  if (shared) return nullptr;
  const std::uint64_t rawBegin = own->pointerToRawData, rawEnd = rawBegin + own->sizeOfRawData;
  if (rawBegin < layout.sizeOfHeaders) return nullptr;
  for (const Section& s : layout.sections) {
    if (&s == own || s.sizeOfRawData == 0) continue;
    std::uint64_t b = s.pointerToRawData, e = b + s.sizeOfRawData;
    if (b < rawEnd && rawBegin < e) return nullptr;
  }
  return own;
}

// Last in the file and in memory: it may grow.
bool IsLastSection(const PeLayout& layout, const Section& own) {
  if (std::uint64_t{own.pointerToRawData} + own.sizeOfRawData != layout.imageEnd) return false;
  for (const Section& s : layout.sections) {
    if (&s == &own) continue;
    if (s.virtualAddress >= own.virtualAddress) return false;
    if (s.sizeOfRawData != 0 && s.pointerToRawData >= own.pointerToRawData) return false;
  }
  return true;
}

// Where the new tree goes.
struct Placement {
  const Section* target = nullptr;  // the section rewritten in place; null: a new one
  std::string tree;
  std::uint32_t sectionRva = 0;
  std::uint64_t rawAt = 0;
  std::uint64_t raw = 0;     // raw size the section gets
  std::uint32_t oldRaw = 0;  // raw size the target had
  std::uint32_t headerAt = 0;
  std::uint64_t keep = 0;  // bytes of the old image that come first
};

// The tree in the resource section's own place, when that section is the last
// one or the new tree fits where the old one was; no target otherwise.
Placement PlaceInOwnSection(const PeLayout& layout, std::string_view image, const ResDirectory& root) {
  Placement p;
  const Section* own = OwnResourceSection(layout, image);
  if (!own) return p;
  const bool last = IsLastSection(layout, *own);
  std::string tree = SerializeTree(root, own->virtualAddress);
  if (!last && tree.size() > own->sizeOfRawData) return p;
  p.target = own;
  p.tree = std::move(tree);
  p.sectionRva = own->virtualAddress;
  p.rawAt = own->pointerToRawData;
  p.oldRaw = own->sizeOfRawData;
  p.headerAt = own->headerOffset;
  p.raw = last ? AlignUp(p.tree.size(), layout.fileAlignment) : p.oldRaw;
  p.keep = last ? p.rawAt : layout.imageEnd;
  return p;
}

// A new last section, its header after the last one: the room must be there
// and unused.
Placement PlaceInNewSection(const PeLayout& layout, std::string_view image, const ResDirectory& root) {
  std::uint64_t tableEnd = layout.sectionTableOffset + 40 * std::uint64_t{layout.sections.size()};
  std::uint64_t room = layout.sizeOfHeaders;
  std::uint64_t virtualEnd = AlignUp(layout.sizeOfHeaders, layout.sectionAlignment);
  for (const Section& s : layout.sections) {
    if (s.sizeOfRawData != 0) room = std::min<std::uint64_t>(room, s.pointerToRawData);
    virtualEnd = std::max(virtualEnd, AlignUp(std::uint64_t{s.virtualAddress} + VirtualSpan(s), layout.sectionAlignment));
  }
  if (layout.sections.size() >= kMaxSections || tableEnd + 40 > room ||
      image.substr(tableEnd, 40).find_first_not_of('\0') != std::string_view::npos)
    throw FormatError("the PE header has no room for another section");
  if (virtualEnd > 0x7fffffff) throw FormatError("the PE image has no address room for another section");
  Placement p;
  p.sectionRva = static_cast<std::uint32_t>(virtualEnd);
  p.rawAt = AlignUp(layout.imageEnd, layout.fileAlignment);
  p.headerAt = static_cast<std::uint32_t>(tableEnd);
  p.tree = SerializeTree(root, p.sectionRva);
  p.raw = AlignUp(p.tree.size(), layout.fileAlignment);
  p.keep = layout.imageEnd;
  return p;
}

// The tree at its place, zero-padded to its raw size.
void WriteTree(std::string& b, const Placement& p) {
  if (p.rawAt + p.raw > kMaxImage) throw FormatError("the PE image would be too large");
  if (b.size() < p.rawAt + p.raw) b.resize(p.rawAt + p.raw, '\0');
  std::memcpy(b.data() + p.rawAt, p.tree.data(), p.tree.size());
  std::memset(b.data() + p.rawAt + p.tree.size(), 0, p.raw - p.tree.size());
}

void WriteSectionHeader(std::string& b, const PeLayout& layout, const Placement& p) {
  if (!p.target) {
    static const char kName[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    std::memcpy(b.data() + p.headerAt, kName, 8);
    Put32(b, p.headerAt + 36, kScnInitializedData | kScnMemRead);
    Put16(b, CoffNumberOfSections(layout), static_cast<std::uint16_t>(layout.sections.size() + 1));
  }
  Put32(b, p.headerAt + 8, static_cast<std::uint32_t>(p.tree.size()));
  Put32(b, p.headerAt + 12, p.sectionRva);
  Put32(b, p.headerAt + 16, static_cast<std::uint32_t>(p.raw));
  Put32(b, p.headerAt + 20, static_cast<std::uint32_t>(p.rawAt));
}

// SizeOfImage, SizeOfInitializedData and the resource entry of the data
// directory.
void WriteOptionalHeader(std::string& b, const PeLayout& layout, const Placement& p) {
  const std::uint64_t span = std::max<std::uint64_t>(p.tree.size(), p.raw);
  std::uint64_t imageSize = AlignUp(layout.sizeOfHeaders, layout.sectionAlignment);
  for (const Section& s : layout.sections) {
    std::uint64_t end = std::uint64_t{s.virtualAddress} + (&s == p.target ? span : VirtualSpan(s));
    imageSize = std::max(imageSize, AlignUp(end, layout.sectionAlignment));
  }
  imageSize = std::max(imageSize, AlignUp(std::uint64_t{p.sectionRva} + span, layout.sectionAlignment));
  Put32(b, OptSizeOfImage(layout), static_cast<std::uint32_t>(imageSize));
  std::uint32_t initialized = U32(b, OptSizeOfInitializedData(layout), "");
  Put32(b, OptSizeOfInitializedData(layout), static_cast<std::uint32_t>(initialized - p.oldRaw + p.raw));
  Put32(b, layout.dataDirectoryOffset + 8 * kDirResource, p.sectionRva);
  Put32(b, layout.dataDirectoryOffset + 8 * kDirResource + 4, static_cast<std::uint32_t>(p.tree.size()));
}

// A symbol table behind the image moves with what follows the image.
void MoveSymbolTable(std::string& b, const PeLayout& layout) {
  if (layout.pointerToSymbolTable < layout.imageEnd) return;
  std::uint64_t moved = layout.pointerToSymbolTable + (b.size() - layout.imageEnd);
  Put32(b, CoffPointerToSymbolTable(layout), moved > 0xffffffffu ? 0 : static_cast<std::uint32_t>(moved));
}

}  // namespace

RebuiltImage RebuildImage(const PeLayout& layout, std::string_view image, const ResDirectory& root) {
  Placement p = PlaceInOwnSection(layout, image, root);
  if (!p.target) p = PlaceInNewSection(layout, image, root);
  RebuiltImage out;
  out.appendedSection = !p.target;
  out.checkSumOffset = OptCheckSum(layout);
  out.bytes = std::string(image.substr(0, p.keep));
  WriteTree(out.bytes, p);
  WriteSectionHeader(out.bytes, layout, p);
  WriteOptionalHeader(out.bytes, layout, p);
  MoveSymbolTable(out.bytes, layout);
  Put32(out.bytes, out.checkSumOffset, 0);
  return out;
}

}  // namespace tarvelo::rsrc
