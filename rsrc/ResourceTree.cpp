/*
 * Turns the resource tree inside a PE image into directories and leaves that own their bytes,
 * edits it by name, and lays it out again as one block. ReadResources takes the root's address
 * from the data directory and hands it to TreeReader, which descends recursively and copies names
 * and data out of the image. Edits go through SubDirectory, Insert and Remove, which keep string
 * names ahead of numbers. SerializeTree settles the offsets first and writes afterwards, because
 * directory entries point forward to things laid out later.
 */
#include "rsrc/ResourceTree.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "rsrc/Bytes.h"
#include "rsrc/PeFields.h"

namespace tarvelo::rsrc {
namespace {

// Counted over the whole tree, not per directory: entries may point back at an earlier directory,
// so a small file could otherwise unfold into a huge tree.
constexpr std::size_t kMaxTreeEntries = 200000;
constexpr int kMaxTreeDepth = 8;

// Bytes the section really holds from its start: its raw data, but not past
// its virtual size when that is given.
std::uint64_t MappedSpan(const Section& s) {
  // With 0x200 raw bytes, a virtual size of 0x1A4 gives 0x1A4 and one of 0x1000 gives 0x200.
  return s.virtualSize != 0 ? std::min<std::uint64_t>(s.virtualSize, s.sizeOfRawData) : s.sizeOfRawData;
}

class TreeReader {
 public:
  // Several entries may point at the same bytes and each gets its own copy, so the total may pass
  // the file's size. Twice the file plus 1 MiB bounds the memory this takes.
  TreeReader(const PeLayout& layout, std::string_view image, std::uint32_t rootRva)
      : layout_(layout), image_(image), root_(rootRva), dataLimit_(image.size() * 2 + (1u << 20)) {}

  void ReadDirectory(std::uint32_t offset, int depth, ResDirectory& dir) {
    // The root is depth 0, so nine levels pass and a tenth throws.
    if (depth > kMaxTreeDepth) throw FormatError("the resource tree nests too deep (a loop?)");
    std::string_view head = Map(Rva(offset), 16, "a resource directory");
    dir.characteristics = U32(head, 0, "");
    dir.timeDateStamp = U32(head, 4, "");
    dir.majorVersion = U16(head, 8, "");
    dir.minorVersion = U16(head, 10, "");
    std::uint32_t count = std::uint32_t{U16(head, 12, "")} + U16(head, 14, "");
    entries_ += count;
    if (entries_ > kMaxTreeEntries) throw FormatError("the resource tree has too many entries");
    std::string_view table = Map(Rva(offset) + 16, count * 8, "a resource directory's entries");
    dir.entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t nameField = U32(table, i * 8, "");
      std::uint32_t dataField = U32(table, i * 8 + 4, "");
      ResEntry e;
      // The high bit marks a string name; the other 31 bits are its offset from the root, where a
      // 16-bit count of UTF-16 units precedes the text.
      if (nameField & 0x80000000u) {
        std::uint64_t at = Rva(nameField & 0x7fffffffu);
        std::uint16_t length = U16(Map(at, 2, "a resource name"), 0, "");
        std::string_view chars = Map(at + 2, std::uint64_t{length} * 2, "a resource name");
        e.name.isString = true;
        for (std::uint32_t c = 0; c < length; ++c) e.name.text.push_back(static_cast<char16_t>(U16(chars, c * 2, "")));
      } else {
        if (nameField > 0xffff) throw FormatError("a resource id is out of range");
        e.name.id = static_cast<std::uint16_t>(nameField);
      }
      if (dataField & 0x80000000u) {
        e.directory = std::make_unique<ResDirectory>();
        ReadDirectory(dataField & 0x7fffffffu, depth + 1, *e.directory);
      } else {
        std::string_view entry = Map(Rva(dataField), 16, "a resource data entry");
        // This address is relative to the image, unlike the offsets above, so it goes to Map
        // without Rva.
        std::uint32_t rva = U32(entry, 0, "");
        std::uint32_t size = U32(entry, 4, "");
        data_ += size;
        if (data_ > dataLimit_) throw FormatError("the resource data is larger than the file");
        e.leaf = std::make_unique<ResLeaf>();
        // An empty datum skips Map, so its address may lie outside the sections.
        e.leaf->bytes = std::string(size == 0 ? std::string_view() : Map(rva, size, "resource data"));
        e.leaf->codePage = U32(entry, 8, "");
        e.leaf->reserved = U32(entry, 12, "");
      }
      dir.entries.push_back(std::move(e));
    }
  }

 private:
  // Added in 64 bits, so a high root plus an offset can't wrap round to a low address.
  std::uint64_t Rva(std::uint64_t offset) const { return root_ + offset; }

  std::string_view Map(std::uint64_t rva, std::uint64_t size, const char* what) const {
    for (const Section& s : layout_.sections) {
      if (s.sizeOfRawData == 0 || rva < s.virtualAddress) continue;
      std::uint64_t inside = rva - s.virtualAddress;
      std::uint64_t span = MappedSpan(s);
      // Comparing against the remainder avoids an overflow in inside + size. With a span of 0x200,
      // inside 0x1F8 and size 16, just 8 bytes remain, so the next section is tried.
      if (inside > span || span - inside < size) continue;
      return image_.substr(s.pointerToRawData + inside, size);
    }
    throw FormatError(std::string(what) + " lies outside the file's sections");
  }

  const PeLayout& layout_;
  std::string_view image_;
  std::uint32_t root_;
  std::uint64_t entries_ = 0;
  std::uint64_t data_ = 0;
  std::uint64_t dataLimit_;
};

// Two strings count as equal here, so upper_bound in Insert puts a new string behind those present
// and ahead of the numbers.
bool IsLess(const ResName& a, const ResName& b) {
  if (a.isString != b.isString) return a.isString;  // strings first
  if (a.isString) return false;                     // strings keep their order
  return a.id < b.id;
}

}  // namespace

// ---- reading ----

ResDirectory ReadResources(const PeLayout& layout, std::string_view image) {
  ResDirectory root;
  if (image.size() < layout.imageEnd) throw FormatError("the PE image is incomplete");
  std::uint32_t rva = U32(image, layout.dataDirectoryOffset + 8 * kDirResource, "");
  std::uint32_t size = U32(image, layout.dataDirectoryOffset + 8 * kDirResource + 4, "");
  // The size serves this test alone; what may be read is bounded by the sections in Map.
  if (rva == 0 && size == 0) return root;
  TreeReader(layout, image, rva).ReadDirectory(0, 0, root);
  return root;
}

// ---- tree editing ----

ResEntry* ResDirectory::Find(const ResName& name) {
  // A linear search, since strings stay in the order they were read. Of duplicates, the first is
  // returned.
  for (ResEntry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

// The directory lives behind a unique_ptr, so this reference survives later inserts into the
// parent; the one Insert returns may not.
ResDirectory& ResDirectory::SubDirectory(const ResName& name) {
  ResEntry* e = Find(name);
  if (!e) {
    e = &Insert(name);
    e->directory = std::make_unique<ResDirectory>();
  }
  if (!e->directory) throw FormatError("the resource tree holds data where a directory belongs");
  return *e->directory;
}

ResEntry& ResDirectory::Insert(ResName name) {
  // Among 3, 5 and 9 a new 5 goes just before the 9: equal names are not merged. The new entry has
  // neither directory nor leaf, and the caller must set one before SerializeTree runs.
  auto at = std::upper_bound(entries.begin(), entries.end(), name,
                             [](const ResName& n, const ResEntry& e) { return IsLess(n, e.name); });
  ResEntry e;
  e.name = std::move(name);
  return *entries.insert(at, std::move(e));
}

void ResDirectory::Remove(const ResName& name) {
  entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const ResEntry& e) { return e.name == name; }),
                entries.end());
}

// ---- writing ----

std::string SerializeTree(const ResDirectory& root, std::uint32_t baseRva) {
  // Directories breadth first, each with its string-named entries first.
  struct Dir {
    const ResDirectory* dir;
    std::vector<const ResEntry*> order;
  };
  std::vector<Dir> dirs;
  std::vector<const ResLeaf*> leaves;
  std::vector<const std::u16string*> names;
  std::unordered_map<const ResDirectory*, std::uint64_t> dirOffset;
  std::unordered_map<const ResLeaf*, std::uint64_t> leafIndex;
  std::unordered_map<const ResEntry*, std::uint64_t> nameIndex;

  dirs.push_back({&root, {}});
  std::uint64_t offset = 0;
  // The list grows while it is walked, which gives the breadth-first order. It is indexed because
  // push_back may move the records.
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    const ResDirectory* d = dirs[i].dir;
    dirOffset[d] = offset;
    for (const ResEntry& e : d->entries)
      if (e.name.isString) dirs[i].order.push_back(&e);
    for (const ResEntry& e : d->entries)
      if (!e.name.isString) dirs[i].order.push_back(&e);
    if (dirs[i].order.size() > 0xffff) throw FormatError("a resource directory has too many entries");
    offset += 16 + 8 * dirs[i].order.size();
    for (const ResEntry* e : dirs[i].order) {
      if (e->directory) dirs.push_back({e->directory.get(), {}});
    }
  }
  for (const Dir& d : dirs) {
    for (const ResEntry* e : d.order) {
      if (e->leaf) {
        leafIndex[e->leaf.get()] = leaves.size();
        leaves.push_back(e->leaf.get());
      }
      if (e->name.isString) {
        nameIndex[e] = names.size();
        names.push_back(&e->name.text);
      }
    }
  }
  // One type, one name id and one language give three directories of 24 bytes at 0, 24 and 48, a
  // data entry at 72 and, with no string names, the data at 88. At base 0x5000 that data entry
  // holds 0x5058.
  const std::uint64_t dataEntriesAt = offset;
  offset += 16 * leaves.size();
  std::vector<std::uint64_t> nameOffset;
  for (const std::u16string* n : names) {
    if (n->size() > 0xffff) throw FormatError("a resource name is too long");
    nameOffset.push_back(offset);
    offset += 2 + 2 * n->size();
  }
  std::vector<std::uint64_t> dataOffset;
  for (const ResLeaf* l : leaves) {
    offset = AlignUp(offset, 8);
    dataOffset.push_back(offset);
    offset += l->bytes.size();
  }
  // Staying below 0x80000000 keeps the high bit free for the string and directory flags, and the
  // 32-bit casts below lose nothing.
  if (offset + baseRva > 0x7fffffff) throw FormatError("the resources would be too large");

  std::string out(offset, '\0');
  for (const Dir& d : dirs) {
    std::size_t at = dirOffset[d.dir];
    Put32(out, at, d.dir->characteristics);
    Put32(out, at + 4, d.dir->timeDateStamp);
    Put16(out, at + 8, d.dir->majorVersion);
    Put16(out, at + 10, d.dir->minorVersion);
    // A directory stores two counts and no mark between the groups, so the order list must hold
    // the strings first.
    std::uint16_t named = 0;
    for (const ResEntry* e : d.order) named += e->name.isString;
    Put16(out, at + 12, named);
    Put16(out, at + 14, static_cast<std::uint16_t>(d.order.size() - named));
    at += 16;
    for (const ResEntry* e : d.order) {
      std::uint32_t nameField = e->name.isString ? 0x80000000u | static_cast<std::uint32_t>(nameOffset[nameIndex[e]])
                                                 : e->name.id;
      std::uint32_t dataField = e->directory
                                    ? 0x80000000u | static_cast<std::uint32_t>(dirOffset[e->directory.get()])
                                    : static_cast<std::uint32_t>(dataEntriesAt + 16 * leafIndex[e->leaf.get()]);
      Put32(out, at, nameField);
      Put32(out, at + 4, dataField);
      at += 8;
    }
  }
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    std::size_t at = dataEntriesAt + 16 * i;
    // The base is added here alone; the other offsets are relative to the tree's start. A tree
    // bound for another address has to be serialized again.
    Put32(out, at, static_cast<std::uint32_t>(baseRva + dataOffset[i]));
    Put32(out, at + 4, static_cast<std::uint32_t>(leaves[i]->bytes.size()));
    Put32(out, at + 8, leaves[i]->codePage);
    Put32(out, at + 12, leaves[i]->reserved);
    std::memcpy(out.data() + dataOffset[i], leaves[i]->bytes.data(), leaves[i]->bytes.size());
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::size_t at = nameOffset[i];
    Put16(out, at, static_cast<std::uint16_t>(names[i]->size()));
    for (std::size_t c = 0; c < names[i]->size(); ++c) Put16(out, at + 2 + 2 * c, static_cast<std::uint16_t>((*names[i])[c]));
  }
  return out;
}

}  // namespace tarvelo::rsrc
