#pragma once
// tarvelo-rsrc's engine: reads a PE32/PE32+ file's resource tree and .ico
// files, puts an icon group in, and writes the file back with everything
// after the image (an installer's block and archive) kept as it was.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::rsrc {

// Malformed or unsupported input; the message says what and where.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- .ico files ----

struct IconImage {
  std::uint8_t width = 0;   // 0 means 256
  std::uint8_t height = 0;  // 0 means 256
  std::uint8_t colorCount = 0;
  std::uint8_t reserved = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::string data;  // the BMP (header, pixels, mask) or PNG bytes
};

inline constexpr std::size_t kMaxIconImages = 256;

// 1 to 256 images, each a BMP (BITMAPINFOHEADER or later) or PNG image lying
// inside the file. Planes and bit count left at 0 are taken from the image.
std::vector<IconImage> ParseIco(std::string_view bytes);

// ---- resource trees ----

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

// The tree laid out for a section at `baseRva`: directories, data entries,
// names, then the data, each datum 8-byte aligned.
std::string SerializeTree(const ResDirectory& root, std::uint32_t baseRva);

inline constexpr std::uint16_t kTypeIcon = 3;
inline constexpr std::uint16_t kTypeGroupIcon = 14;

// Adds or overwrites the icon group name/language with the images: new icon
// entries under unused ids; the old group's icons go unless another group
// still lists them; everything else stays.
void SetIconGroup(ResDirectory& root, const ResName& name, std::uint16_t language,
                  const std::vector<IconImage>& images);

// The ids an icon group lists; a damaged group lists the ids that fit.
std::vector<std::uint16_t> IconGroupIds(std::string_view group);

// ---- version information ----

inline constexpr std::uint16_t kTypeVersion = 16;

// What a VS_VERSION_INFO holds: the fixed part and one string table, language
// neutral and Unicode ("000004b0"), whose pairs are UTF-8 here.
struct VersionInfo {
  std::uint16_t fileVersion[4] = {};
  std::uint16_t productVersion[4] = {};
  std::uint64_t fileDate = 0;  // FILETIME: 100 ns steps since 1601
  std::vector<std::pair<std::string, std::string>> strings;
};

// The resource's bytes as a program carries them. Throws FormatError for a
// text that is not UTF-8 or too long for the format.
std::string BuildVersionInfo(const VersionInfo& info);

// Throws FormatError unless `data` is one VS_VERSION_INFO block: its length,
// its key and its fixed part's signature.
void CheckVersionInfo(std::string_view data);

// A program has one version resource: every one there (any name, any
// language) goes and `data` takes its place under name/language.
void SetVersionResource(ResDirectory& root, const ResName& name, std::uint16_t language, std::string data);

// ---- PE files ----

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

// The resource tree of the image ([0, imageEnd) of the file); an empty root
// when the file has none.
ResDirectory ReadResources(const PeLayout& layout, std::string_view image);

// The new image for `root`. The section that holds only the resources is
// rebuilt in place when it is the last one (it may grow) or when the new tree
// fits in it; otherwise the tree goes into a new last section.
// Section table, SizeOfImage, SizeOfInitializedData, the resource entry of
// the data directory and a symbol table pointer behind the image follow.
// The checksum field is left for the caller (PeChecksum).
struct RebuiltImage {
  std::string bytes;
  bool appendedSection = false;
  std::uint32_t checkSumOffset = 0;
};
RebuiltImage RebuildImage(const PeLayout& layout, std::string_view image, const ResDirectory& root);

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

// ---- the command line ----

struct AddOverwrite {
  std::string in, out, res;
  std::string type;  // "IconGroup" (RES is a .ico file) or "VersionInfo" (RES holds the resource's bytes)
  ResName name;
  std::uint16_t language = 0;
};

// Parses "-addoverwrite" followed by "IN,OUT,RES,TYPE,NAME,LANG" (the quotes
// already taken off by whoever split the command line). Commas may occur in
// the paths: the split whose IN and RES name existing files and whose OUT
// lies in an existing folder wins.
AddOverwrite ParseArguments(const std::vector<std::string>& args, bool (*fileExists)(const std::string&),
                            bool (*folderExists)(const std::string&));

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole request: reads IN and RES, writes OUT through a temporary file
// in OUT's folder and a rename. Throws FormatError, UsageError or
// std::runtime_error (I/O); OUT is untouched then.
void Run(const AddOverwrite& request);

}  // namespace tarvelo::rsrc
