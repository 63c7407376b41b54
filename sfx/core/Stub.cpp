// Placeholder bodies until the real ones land.
#include "SfxCore.h"

namespace sfxcore {

class ArchiveImpl {};

Result LocateArchive(InputFile&, Located*) { return {Code::Damaged, "not implemented"}; }
Config ParseConfig(std::string_view) { return {}; }
std::string ExpandValue(std::string_view v, EnvLookup, void*, const std::string*) { return std::string(v); }
Archive::Archive() = default;
Archive::~Archive() = default;
Result Archive::Open(InputFile&, std::uint64_t) { return {Code::Damaged, "not implemented"}; }
const std::vector<Entry>& Archive::Entries() const { static std::vector<Entry> e; return e; }
ArchiveSummary Archive::Summary() const { return {}; }
Result Archive::Extract(Output&, Progress&, Threads*) { return {Code::Damaged, "not implemented"}; }
std::u16string Utf8ToUtf16(std::string_view) { return {}; }
std::string Utf16ToUtf8(std::u16string_view) { return {}; }
std::uint32_t Crc32(std::uint32_t, const void*, std::size_t) { return 0; }
std::string CheckName(std::string_view, std::string*) { return "not implemented"; }

}  // namespace sfxcore
