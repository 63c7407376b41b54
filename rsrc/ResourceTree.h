#pragma once
// A program's resource tree as data: read from the image's resource
// directory, edited, and laid out again for a section.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rsrc/FormatError.h"

namespace tarvelo::rsrc {

struct PeLayout;

// A directory entry's name: a number or a UTF-16 string.
struct ResName {
  bool isString = false;
  std::uint16_t id = 0;
  std::u16string text;
  static ResName Id(std::uint16_t id) { return ResName{false, id, {}}; }
  bool operator==(const ResName&) const = default;
};

struct ResLeaf {
  std::string bytes;
  std::uint32_t codePage = 0;
  std::uint32_t reserved = 0;
};

struct ResDirectory;

struct ResEntry {
  ResName name;
  std::unique_ptr<ResDirectory> directory;  // exactly one of directory and leaf
  std::unique_ptr<ResLeaf> leaf;
};

struct ResDirectory {
  std::uint32_t characteristics = 0;
  std::uint32_t timeDateStamp = 0;
  std::uint16_t majorVersion = 0;
  std::uint16_t minorVersion = 0;
  std::vector<ResEntry> entries;  // string names first, as read; numbers ascending

  ResEntry* Find(const ResName& name);
  // The subdirectory of that name, made when missing; throws when the name
  // holds data instead.
  ResDirectory& SubDirectory(const ResName& name);
  // Inserts in order: strings after the strings, numbers ascending.
  ResEntry& Insert(ResName name);
  void Remove(const ResName& name);
};

// The resource tree of the image ([0, imageEnd) of the file); an empty root
// when the file has none.
ResDirectory ReadResources(const PeLayout& layout, std::string_view image);

// The tree laid out for a section at `baseRva`: directories, data entries,
// names, then the data, each datum 8-byte aligned.
std::string SerializeTree(const ResDirectory& root, std::uint32_t baseRva);

}  // namespace tarvelo::rsrc
