#include "rsrc/ResourceEditor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <set>
#include <unordered_map>

namespace tarvelo::rsrc {
namespace {

// ---- little-endian access with bounds ----

[[noreturn]] void PastEnd(const char* what) {
  throw FormatError(std::string(*what ? what : "a header field") + " lies past the end of the data");
}

std::uint16_t U16(std::string_view b, std::uint64_t at, const char* what) {
  if (at > b.size() || b.size() - at < 2) PastEnd(what);
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t U32(std::string_view b, std::uint64_t at, const char* what) {
  if (at > b.size() || b.size() - at < 4) PastEnd(what);
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

void Put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xff);
  b[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i) & 0xff);
}

void Append16(std::string& b, std::uint16_t v) {
  b.push_back(static_cast<char>(v & 0xff));
  b.push_back(static_cast<char>(v >> 8));
}

void Append32(std::string& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i) & 0xff));
}

std::uint64_t AlignUp(std::uint64_t v, std::uint64_t a) { return (v + a - 1) / a * a; }

bool IsPowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// ---- PE constants ----

constexpr std::uint32_t kDirResource = 2;
constexpr std::uint32_t kDirSecurity = 4;
constexpr std::uint32_t kScnInitializedData = 0x40;
constexpr std::uint32_t kScnMemRead = 0x40000000;
constexpr std::size_t kMaxSections = 96;
constexpr std::size_t kMaxTreeEntries = 200000;
constexpr int kMaxTreeDepth = 8;

std::uint32_t OptSizeOfInitializedData(const PeLayout& l) { return l.optionalOffset + 8; }
std::uint32_t OptSizeOfImage(const PeLayout& l) { return l.optionalOffset + 56; }
std::uint32_t OptCheckSum(const PeLayout& l) { return l.optionalOffset + 64; }
std::uint32_t CoffNumberOfSections(const PeLayout& l) { return l.peOffset + 6; }
std::uint32_t CoffPointerToSymbolTable(const PeLayout& l) { return l.peOffset + 12; }

// Bytes the section really holds from its start: its raw data, but not past
// its virtual size when that is given.
std::uint64_t MappedSpan(const Section& s) {
  return s.virtualSize != 0 ? std::min<std::uint64_t>(s.virtualSize, s.sizeOfRawData) : s.sizeOfRawData;
}

std::uint64_t VirtualSpan(const Section& s) { return std::max<std::uint64_t>(s.virtualSize, s.sizeOfRawData); }

// What the loader maps: the virtual size when given, else the raw size.
std::uint64_t LoadedSpan(const Section& s) { return s.virtualSize != 0 ? s.virtualSize : s.sizeOfRawData; }

// ---- resource tree reading ----

class TreeReader {
 public:
  TreeReader(const PeLayout& layout, std::string_view image, std::uint32_t rootRva)
      : layout_(layout), image_(image), root_(rootRva), dataLimit_(image.size() * 2 + (1u << 20)) {}

  void ReadDirectory(std::uint32_t offset, int depth, ResDirectory& dir) {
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
        std::uint32_t rva = U32(entry, 0, "");
        std::uint32_t size = U32(entry, 4, "");
        data_ += size;
        if (data_ > dataLimit_) throw FormatError("the resource data is larger than the file");
        e.leaf = std::make_unique<ResLeaf>();
        e.leaf->bytes = std::string(size == 0 ? std::string_view() : Map(rva, size, "resource data"));
        e.leaf->codePage = U32(entry, 8, "");
        e.leaf->reserved = U32(entry, 12, "");
      }
      dir.entries.push_back(std::move(e));
    }
  }

 private:
  std::uint64_t Rva(std::uint64_t offset) const { return root_ + offset; }

  std::string_view Map(std::uint64_t rva, std::uint64_t size, const char* what) const {
    for (const Section& s : layout_.sections) {
      if (s.sizeOfRawData == 0 || rva < s.virtualAddress) continue;
      std::uint64_t inside = rva - s.virtualAddress;
      std::uint64_t span = MappedSpan(s);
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

bool IsLess(const ResName& a, const ResName& b) {
  if (a.isString != b.isString) return a.isString;  // strings first
  if (a.isString) return false;                     // strings keep their order
  return a.id < b.id;
}

}  // namespace

// ---- .ico ----

std::vector<IconImage> ParseIco(std::string_view b) {
  if (b.size() < 6) throw FormatError("the icon file is too short");
  if (U16(b, 0, "") != 0 || U16(b, 2, "") != 1) throw FormatError("not an icon file (wrong header)");
  std::size_t count = U16(b, 4, "");
  if (count == 0) throw FormatError("the icon file holds no images");
  if (count > kMaxIconImages) throw FormatError("the icon file lists " + std::to_string(count) + " images; at most 256");
  std::uint64_t directoryEnd = 6 + 16 * std::uint64_t{count};
  if (directoryEnd > b.size()) throw FormatError("the icon file's directory runs past its end");
  std::vector<IconImage> images;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = 6 + 16 * i;
    std::string n = "image " + std::to_string(i + 1);
    IconImage img;
    img.width = static_cast<std::uint8_t>(b[at]);
    img.height = static_cast<std::uint8_t>(b[at + 1]);
    img.colorCount = static_cast<std::uint8_t>(b[at + 2]);
    img.reserved = static_cast<std::uint8_t>(b[at + 3]);
    img.planes = U16(b, at + 4, "");
    img.bitCount = U16(b, at + 6, "");
    std::uint32_t size = U32(b, at + 8, "");
    std::uint32_t offset = U32(b, at + 12, "");
    if (size == 0) throw FormatError("the icon file's " + n + " is empty");
    if (offset < directoryEnd || offset > b.size() || b.size() - offset < size)
      throw FormatError("the icon file's " + n + " lies outside the file");
    std::string_view data = b.substr(offset, size);
    if (data.size() >= 8 && data.substr(0, 8) == std::string_view(kPngSignature, 8)) {
      if (data.size() < 33 || data.substr(12, 4) != "IHDR") throw FormatError("the icon file's " + n + " is a damaged PNG");
      if (img.bitCount == 0) {
        static const std::uint16_t kChannels[] = {1, 0, 3, 1, 2, 0, 4};
        unsigned depth = static_cast<unsigned char>(data[24]);
        unsigned type = static_cast<unsigned char>(data[25]);
        img.bitCount = static_cast<std::uint16_t>(depth * (type < 7 ? kChannels[type] : 0));
      }
      if (img.planes == 0) img.planes = 1;
    } else {
      std::uint32_t headerSize = data.size() >= 4 ? U32(data, 0, "") : 0;
      if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        throw FormatError("the icon file's " + n + " is neither a BMP nor a PNG image");
      if (data.size() < headerSize) throw FormatError("the icon file's " + n + " is a damaged BMP");
      if (img.planes == 0) img.planes = U16(data, 12, "");
      if (img.bitCount == 0) img.bitCount = U16(data, 14, "");
    }
    img.data = std::string(data);
    images.push_back(std::move(img));
  }
  return images;
}

// ---- tree editing ----

ResEntry* ResDirectory::Find(const ResName& name) {
  for (ResEntry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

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

namespace {

// UTF-8 to UTF-16LE bytes.
std::string Utf16(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0 || utf8.size() - i <= static_cast<std::size_t>(more))
      throw FormatError("a version text is not UTF-8");
    std::uint32_t cp = more == 0 ? c : c & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
      auto d = static_cast<unsigned char>(utf8[i + k]);
      if ((d & 0xC0) != 0x80) throw FormatError("a version text is not UTF-8");
      cp = cp << 6 | (d & 0x3F);
    }
    static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw FormatError("a version text is not UTF-8");
    if (cp >= 0x10000) {
      cp -= 0x10000;
      Append16(out, static_cast<std::uint16_t>(0xD800 | cp >> 10));
      Append16(out, static_cast<std::uint16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      Append16(out, static_cast<std::uint16_t>(cp));
    }
    i += static_cast<std::size_t>(more) + 1;
  }
  return out;
}

void Align4(std::string& b) {
  while (b.size() % 4) b.push_back('\0');
}

// One node of the version tree: length, value length, type, key, value,
// children, each starting on a 4-byte boundary. The length leaves out the
// padding after the last child.
std::string VersionNode(std::string_view key, std::string_view value, std::uint16_t valueLength, bool text,
                        const std::vector<std::string>& children) {
  std::string b(6, '\0');
  b += Utf16(key);
  Append16(b, 0);
  Align4(b);
  b += value;
  for (const std::string& child : children) {
    Align4(b);
    b += child;
  }
  if (b.size() > 0xffff) throw FormatError("the version information is too long");
  Put16(b, 0, static_cast<std::uint16_t>(b.size()));
  Put16(b, 2, valueLength);
  Put16(b, 4, text ? 1 : 0);
  return b;
}

constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::size_t kFixedInfoSize = 52;

}  // namespace

std::string BuildVersionInfo(const VersionInfo& info) {
  auto pair32 = [](const std::uint16_t* v, int i) { return static_cast<std::uint32_t>(v[i]) << 16 | v[i + 1]; };
  std::string fixed;
  Append32(fixed, kFixedInfoSignature);
  Append32(fixed, 0x00010000);  // structure version 1.0
  Append32(fixed, pair32(info.fileVersion, 0));
  Append32(fixed, pair32(info.fileVersion, 2));
  Append32(fixed, pair32(info.productVersion, 0));
  Append32(fixed, pair32(info.productVersion, 2));
  Append32(fixed, 0x3F);     // flags mask
  Append32(fixed, 0);        // flags
  Append32(fixed, 0x40004);  // NT, 32-bit Windows API
  Append32(fixed, 1);        // an application
  Append32(fixed, 0);
  Append32(fixed, static_cast<std::uint32_t>(info.fileDate >> 32));
  Append32(fixed, static_cast<std::uint32_t>(info.fileDate));

  std::vector<std::string> strings;
  for (const auto& [key, value] : info.strings) {
    if (key.empty()) throw FormatError("a version text has no name");
    std::string v = Utf16(value);
    Append16(v, 0);
    strings.push_back(VersionNode(key, v, static_cast<std::uint16_t>(std::min<std::size_t>(v.size() / 2, 0xffff)), true, {}));
  }
  std::vector<std::string> children;
  children.push_back(VersionNode("StringFileInfo", {}, 0, true, {VersionNode("000004b0", {}, 0, true, strings)}));
  std::string translation;
  Append16(translation, 0);       // language neutral
  Append16(translation, 0x04B0);  // Unicode
  children.push_back(VersionNode("VarFileInfo", {}, 0, true, {VersionNode("Translation", translation, 4, false, {})}));
  return VersionNode("VS_VERSION_INFO", fixed, kFixedInfoSize, false, children);
}

void CheckVersionInfo(std::string_view data) {
  static const std::string key = Utf16("VS_VERSION_INFO");
  constexpr std::size_t kValueAt = 6 + 32 + 2;  // header, key and its terminator, padding
  if (data.size() < kValueAt + kFixedInfoSize || U16(data, 0, "") != data.size() ||
      data.substr(6, key.size()) != key || U16(data, 2, "") != kFixedInfoSize ||
      U32(data, kValueAt, "") != kFixedInfoSignature)
    throw FormatError("not a VS_VERSION_INFO block");
}

void SetVersionResource(ResDirectory& root, const ResName& name, std::uint16_t language, std::string data) {
  root.Remove(ResName::Id(kTypeVersion));
  ResEntry& entry = root.SubDirectory(ResName::Id(kTypeVersion)).SubDirectory(name).Insert(ResName::Id(language));
  entry.leaf = std::make_unique<ResLeaf>();
  entry.leaf->bytes = std::move(data);
}

std::vector<std::uint16_t> IconGroupIds(std::string_view group) {
  std::vector<std::uint16_t> ids;
  if (group.size() < 6) return ids;
  std::size_t count = U16(group, 4, "");
  for (std::size_t i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i) ids.push_back(U16(group, 6 + 14 * i + 12, ""));
  return ids;
}

void SetIconGroup(ResDirectory& root, const ResName& name, std::uint16_t language,
                  const std::vector<IconImage>& images) {
  if (images.empty() || images.size() > kMaxIconImages) throw FormatError("an icon group holds 1 to 256 images");
  const ResName lang = ResName::Id(language);
  ResDirectory& groups = root.SubDirectory(ResName::Id(kTypeGroupIcon));
  ResDirectory& icons = root.SubDirectory(ResName::Id(kTypeIcon));

  std::vector<std::uint16_t> oldIds;
  std::uint32_t codePage = 0;
  if (ResEntry* g = groups.Find(name)) {
    if (!g->directory) throw FormatError("the resource tree holds data where a directory belongs");
    if (ResEntry* l = g->directory->Find(lang)) {
      if (!l->leaf) throw FormatError("the icon group is a directory instead of data");
      oldIds = IconGroupIds(l->leaf->bytes);
      codePage = l->leaf->codePage;
    }
  }
  std::set<std::uint16_t> stillListed;
  for (const ResEntry& g : groups.entries) {
    if (!g.directory) continue;
    for (const ResEntry& l : g.directory->entries) {
      if (!l.leaf || (g.name == name && l.name == lang)) continue;
      for (std::uint16_t id : IconGroupIds(l.leaf->bytes)) stillListed.insert(id);
    }
  }
  for (std::uint16_t id : oldIds) {
    if (stillListed.count(id)) continue;
    ResEntry* icon = icons.Find(ResName::Id(id));
    if (!icon || !icon->directory) continue;
    icon->directory->Remove(lang);
    if (icon->directory->entries.empty()) icons.Remove(ResName::Id(id));
  }

  std::set<std::uint16_t> used;
  for (const ResEntry& e : icons.entries)
    if (!e.name.isString) used.insert(e.name.id);
  std::string group;
  Append16(group, 0);
  Append16(group, 1);
  Append16(group, static_cast<std::uint16_t>(images.size()));
  std::uint32_t next = 1;
  for (const IconImage& img : images) {
    while (next <= 0xffff && used.count(static_cast<std::uint16_t>(next))) ++next;
    if (next > 0xffff) throw FormatError("no free icon ids are left in the file");
    auto id = static_cast<std::uint16_t>(next);
    used.insert(id);
    ResDirectory& languages = icons.SubDirectory(ResName::Id(id));
    ResEntry& e = languages.Insert(lang);
    e.leaf = std::make_unique<ResLeaf>();
    e.leaf->bytes = img.data;
    group.push_back(static_cast<char>(img.width));
    group.push_back(static_cast<char>(img.height));
    group.push_back(static_cast<char>(img.colorCount));
    group.push_back(static_cast<char>(img.reserved));
    Append16(group, img.planes);
    Append16(group, img.bitCount);
    Append32(group, static_cast<std::uint32_t>(img.data.size()));
    Append16(group, id);
  }
  ResDirectory& languages = groups.SubDirectory(name);
  ResEntry* e = languages.Find(lang);
  if (!e) e = &languages.Insert(lang);
  e->directory.reset();
  e->leaf = std::make_unique<ResLeaf>();
  e->leaf->bytes = std::move(group);
  e->leaf->codePage = codePage;
}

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
  if (offset + baseRva > 0x7fffffff) throw FormatError("the resources would be too large");

  std::string out(offset, '\0');
  for (const Dir& d : dirs) {
    std::size_t at = dirOffset[d.dir];
    Put32(out, at, d.dir->characteristics);
    Put32(out, at + 4, d.dir->timeDateStamp);
    Put16(out, at + 8, d.dir->majorVersion);
    Put16(out, at + 10, d.dir->minorVersion);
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

// ---- PE ----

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

ResDirectory ReadResources(const PeLayout& layout, std::string_view image) {
  ResDirectory root;
  if (image.size() < layout.imageEnd) throw FormatError("the PE image is incomplete");
  std::uint32_t rva = U32(image, layout.dataDirectoryOffset + 8 * kDirResource, "");
  std::uint32_t size = U32(image, layout.dataDirectoryOffset + 8 * kDirResource + 4, "");
  if (rva == 0 && size == 0) return root;
  TreeReader(layout, image, rva).ReadDirectory(0, 0, root);
  return root;
}

namespace {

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

// ---- command line ----

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool ParseNumber(const std::string& s, std::uint32_t limit, std::uint32_t& v) {
  if (s.empty() || s.size() > 6) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return v <= limit;
}

std::string Folder(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

AddOverwrite ParseArguments(const std::vector<std::string>& args, bool (*fileExists)(const std::string&),
                            bool (*folderExists)(const std::string&)) {
  if (args.empty()) throw UsageError("no command given");
  if (Lower(args[0]) != "-addoverwrite") throw UsageError("unknown argument " + args[0]);
  if (args.size() < 2) throw UsageError("-addoverwrite needs IN,OUT,RES,TYPE,NAME,LANG");
  if (args.size() > 2) throw UsageError("unexpected argument " + args[2]);
  const std::string& resource = args[1];
  std::vector<std::size_t> commas;
  for (std::size_t i = 0; i < resource.size(); ++i)
    if (resource[i] == ',') commas.push_back(i);
  if (commas.size() < 5) throw UsageError("-addoverwrite needs IN,OUT,RES,TYPE,NAME,LANG");
  std::size_t c = commas.size();
  AddOverwrite r;
  r.type = resource.substr(commas[c - 3] + 1, commas[c - 2] - commas[c - 3] - 1);
  std::string name = resource.substr(commas[c - 2] + 1, commas[c - 1] - commas[c - 2] - 1);
  std::string language = resource.substr(commas[c - 1] + 1);
  if (Lower(r.type) != "icongroup" && Lower(r.type) != "versioninfo")
    throw UsageError("unsupported resource type \"" + r.type + "\" (only IconGroup and VersionInfo)");
  std::uint32_t v = 0;
  if (ParseNumber(name, 0xffff, v) && v != 0) {
    r.name = ResName::Id(static_cast<std::uint16_t>(v));
  } else {
    if (name.empty() || name.size() > 255) throw UsageError("invalid resource name \"" + name + "\"");
    r.name.isString = true;
    for (char ch : name) {
      if (static_cast<unsigned char>(ch) >= 0x80 || ch == '"') throw UsageError("invalid resource name \"" + name + "\"");
      r.name.text.push_back(static_cast<char16_t>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch));
    }
  }
  if (!ParseNumber(language, 0xffff, v)) throw UsageError("invalid resource language \"" + language + "\"");
  r.language = static_cast<std::uint16_t>(v);

  // The three paths: every way to cut the rest at two of its commas.
  std::string paths = resource.substr(0, commas[c - 3]);
  std::vector<std::size_t> cuts(commas.begin(), commas.end() - 3);
  if (cuts.size() > 64) throw UsageError("too many commas in the paths");
  struct Split {
    std::string in, out, res;
  };
  std::vector<Split> fitting;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    for (std::size_t j = i + 1; j < cuts.size(); ++j) {
      Split s{paths.substr(0, cuts[i]), paths.substr(cuts[i] + 1, cuts[j] - cuts[i] - 1), paths.substr(cuts[j] + 1)};
      if (!s.out.empty() && fileExists(s.in) && fileExists(s.res) && folderExists(Folder(s.out))) fitting.push_back(s);
    }
  }
  if (fitting.size() > 1) {
    std::vector<Split> same;
    for (const Split& s : fitting)
      if (s.in == s.out) same.push_back(s);
    if (same.size() == 1) fitting = same;
  }
  if (fitting.size() > 1) throw UsageError("the paths in \"" + paths + "\" can be read in more than one way");
  if (fitting.empty()) {
    if (cuts.size() != 2) throw UsageError("no reading of \"" + paths + "\" names an existing file, output folder and icon");
    fitting.push_back({paths.substr(0, cuts[0]), paths.substr(cuts[0] + 1, cuts[1] - cuts[0] - 1), paths.substr(cuts[1] + 1)});
  }
  r.in = fitting[0].in;
  r.out = fitting[0].out;
  r.res = fitting[0].res;
  if (r.in.empty() || r.out.empty() || r.res.empty()) throw UsageError("empty path in -addoverwrite");
  return r;
}

// ---- the request ----

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

[[noreturn]] void IoFail(const std::string& what, const std::string& path, int err) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(err));
}

std::string ReadAt(int fd, std::uint64_t offset, std::uint64_t size, const std::string& path) {
  std::string out(size, '\0');
  std::uint64_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) IoFail("cannot read", path, errno);
    if (n == 0) throw std::runtime_error("cannot read " + path + ": it got shorter while being read");
    done += static_cast<std::uint64_t>(n);
  }
  return out;
}

void WriteAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) IoFail("cannot write", path, errno);
    if (n == 0) IoFail("cannot write", path, ENOSPC);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

Fd OpenRegular(const std::string& path, struct stat& st, const char* what) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) IoFail(std::string("cannot open the ") + what, path, errno);
  if (fstat(fd.get(), &st) != 0) IoFail(std::string("cannot read the ") + what, path, errno);
  if (!S_ISREG(st.st_mode)) throw std::runtime_error(std::string("the ") + what + " " + path + " is not a file");
  return fd;
}

// Copies [from, from+size) of `in` to the end of `out`, adding it to the
// checksum when one is wanted.
void CopyTail(int in, std::uint64_t from, std::uint64_t size, int out, PeChecksum* sum, const std::string& inPath,
              const std::string& outPath) {
  off_t pos = static_cast<off_t>(from);
  if (!sum) {
    std::uint64_t left = size;
    while (left > 0) {
      ssize_t n = copy_file_range(in, &pos, out, nullptr, left, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // not supported here, or the end: the plain loop takes over
      left -= static_cast<std::uint64_t>(n);
    }
    size = left;
    if (size == 0) return;
  }
  std::string buffer(1 << 20, '\0');
  while (size > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer.size()));
    ssize_t n = pread(in, buffer.data(), want, pos);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) IoFail("cannot read", inPath, errno);
    if (n == 0) throw std::runtime_error("cannot read " + inPath + ": it got shorter while being read");
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    if (sum) sum->Add(chunk);
    WriteAll(out, chunk, outPath);
    pos += n;
    size -= static_cast<std::uint64_t>(n);
  }
}

}  // namespace

void Run(const AddOverwrite& request) {
  const bool version = Lower(request.type) == "versioninfo";
  if (!version && Lower(request.type) != "icongroup") throw UsageError("unsupported resource type " + request.type);
  struct stat inStat;
  Fd in = OpenRegular(request.in, inStat, "input file");
  const auto fileSize = static_cast<std::uint64_t>(inStat.st_size);

  std::string head = ReadAt(in.get(), 0, std::min<std::uint64_t>(fileSize, kHeaderProbe), request.in);
  PeLayout layout;
  ResDirectory root;
  std::string image;
  try {
    layout = ParseHeaders(head, fileSize);
    image = layout.imageEnd <= head.size() ? head.substr(0, layout.imageEnd)
                                           : ReadAt(in.get(), 0, layout.imageEnd, request.in);
    root = ReadResources(layout, image);
  } catch (const FormatError& e) {
    throw FormatError(request.in + ": " + e.what());
  }
  head.clear();

  struct stat resStat;
  Fd res = OpenRegular(request.res, resStat, version ? "version file" : "icon file");
  constexpr std::uint64_t kMaxIco = 64 << 20;
  if (static_cast<std::uint64_t>(resStat.st_size) > (version ? 0xffff : kMaxIco))
    throw FormatError(request.res + (version ? ": too large for version information" : ": the icon file is too large"));
  try {
    std::string bytes = ReadAt(res.get(), 0, static_cast<std::uint64_t>(resStat.st_size), request.res);
    if (version) {
      CheckVersionInfo(bytes);
      SetVersionResource(root, request.name, request.language, std::move(bytes));
    } else {
      SetIconGroup(root, request.name, request.language, ParseIco(bytes));
    }
  } catch (const FormatError& e) {
    throw FormatError(request.res + ": " + e.what());
  }
  RebuiltImage rebuilt;
  try {
    rebuilt = RebuildImage(layout, image, root);
  } catch (const FormatError& e) {
    throw FormatError(request.in + ": " + e.what());
  }

  // The output replaces OUT (or the file a link named OUT points at) in one
  // rename; until then OUT stays as it was.
  std::string target = request.out;
  struct stat outStat;
  bool outExists = lstat(target.c_str(), &outStat) == 0;
  if (outExists && S_ISLNK(outStat.st_mode)) {
    char* real = realpath(target.c_str(), nullptr);
    if (real) {
      target = real;
      free(real);
    }
    outExists = stat(target.c_str(), &outStat) == 0;
  }
  if (outExists && !S_ISREG(outStat.st_mode)) throw std::runtime_error("the output " + request.out + " is not a file");
  std::string folder = Folder(target);
  std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  std::string temp = folder + "/." + base + ".tarvelo-XXXXXX";
  Fd out(mkostemp(temp.data(), O_CLOEXEC));
  if (out.get() < 0) IoFail("cannot create a temporary file in", folder, errno);
  try {
    PeChecksum sum;
    PeChecksum* wanted = layout.checkSum != 0 ? &sum : nullptr;
    if (wanted) sum.Add(rebuilt.bytes);
    WriteAll(out.get(), rebuilt.bytes, temp);
    std::uint64_t tail = fileSize - layout.imageEnd;
    CopyTail(in.get(), layout.imageEnd, tail, out.get(), wanted, request.in, temp);
    if (wanted) {
      std::string field(4, '\0');
      Put32(field, 0, sum.Finish(rebuilt.bytes.size() + tail));
      if (pwrite(out.get(), field.data(), 4, rebuilt.checkSumOffset) != 4) IoFail("cannot write", temp, errno);
    }
    mode_t mode = (outExists ? outStat.st_mode : inStat.st_mode) & 07777;
    if (fchmod(out.get(), mode) != 0) IoFail("cannot set the mode of", temp, errno);
    if (fsync(out.get()) != 0) IoFail("cannot write", temp, errno);
    int fd = out.release();
    if (::close(fd) != 0) IoFail("cannot write", temp, errno);
    if (rename(temp.c_str(), target.c_str()) != 0) IoFail("cannot replace", target, errno);
  } catch (...) {
    unlink(temp.c_str());
    throw;
  }
}

}  // namespace tarvelo::rsrc
