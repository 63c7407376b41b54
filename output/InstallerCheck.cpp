#include "output/InstallerCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "SfxCore.h"
#include "Words.h"
#include "config/ConfigBlock.h"
#include "payloads/PayloadResource.h"
#include "output/Sentences.h"
#include "platform/File.h"

namespace tarvelo {
namespace {

using Kind = InstallerProblem::Kind;

InstallerProblem Problem(Kind kind, std::string subject, std::string message) {
  return {kind, std::move(subject), std::move(message)};
}

// The module's own verdict, in the language of the sentences around it.
std::string CoreWords(const sfxcore::Result& r, Language language) { return sfxwords::Describe(r, language); }

// A sentence in `language`, its words in the ANSI code page, the arguments as they are.
std::string Tell(const CodePage& page, Language language, const char* english, const char* chinese,
                 std::initializer_list<std::string> args = {}) {
  return Say(language, page.FromUtf8Lossy(english), page.FromUtf8Lossy(chinese), args);
}

// The installer as it would be written, without writing it: the module and
// the block in memory, the archive read where it lies.
class PlannedInstaller : public sfxcore::InputFile {
 public:
  PlannedInstaller(std::string head, const platform::InputFile& archive) : head_(std::move(head)), archive_(archive) {}
  std::uint64_t Size() override { return head_.size() + archive_.size(); }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) override {
    char* out = static_cast<char*>(buffer);
    *got = 0;
    if (offset < head_.size()) {
      std::size_t n = std::min<std::uint64_t>(size, head_.size() - offset);
      std::memcpy(out, head_.data() + offset, n);
      *got = n;
      out += n;
      size -= n;
      offset += n;
    }
    if (size == 0) return true;
    std::size_t more = 0;
    if (!archive_.ReadAt(offset - head_.size(), out, size, &more)) return false;
    *got += more;
    return true;
  }

 private:
  std::string head_;
  const platform::InputFile& archive_;
};

std::string ModuleBytes() {
  PayloadResource module(kPayloadModule);
  std::string bytes(module.Size(), '\0');
  bytes.resize(module.Read(bytes.data(), bytes.size()));
  return bytes;
}

// Why the module reads `value` differently, as far as it can be told.
const char* Cause(std::string_view value, bool shortcut, Language language) {
  const bool zh = language == Language::Chinese;
  for (std::size_t nl = value.find('\n'); nl != std::string_view::npos; nl = value.find('\n', nl + 1))
    if (sfxcore::EntryHeadLength(value, nl + 1) != 0)
      return zh ? "其中换行后跟着 Name=\"，自解压模块会把它当作新的一项"
                : "it holds a line break followed by Name=\", which the module reads as a new entry";
  if (value.find("\\\\") != std::string_view::npos)
    return zh ? "其中有两个连续的反斜杠，自解压模块会读成一个" : "it holds a doubled backslash, which the module reads as one";
  if (shortcut && value.find("%%") != std::string_view::npos)
    return zh ? "其中有两个连续的百分号，自解压模块会读成一个"
              : "it holds a doubled percent sign, which the module reads as one";
  if (shortcut && value.find("},{") != std::string_view::npos)
    return zh ? "其中的花括号会被自解压模块当作这一项的结尾"
              : "it holds braces that the module takes for the end of the field";
  return zh ? "自解压模块会读成别的值" : "the module would read it differently";
}

InstallerProblem Misread(const std::string& field, std::string_view value, bool shortcut, const CodePage& page,
                         Language language) {
  return Problem(Kind::ValueMisread, field,
                 Tell(page, language, "field %1: %2", "设置项 %1：%2", {field, page.FromUtf8Lossy(Cause(value, shortcut, language))}));
}

// An entry's texts with their fields' names: a shortcut's are its slot's.
std::vector<std::pair<std::string, const AnsiText*>> TextsOf(const BlockEntry& e) {
  if (!e.slot) return {{e.field, &e.value}};
  std::vector<std::pair<std::string, const AnsiText*>> t;
  for (const SlotField& f : kShortcutFields)
    if (f.kind == FieldKind::Text) t.emplace_back(e.field + "." + f.name, &(e.slot->*f.text));
  return t;
}

// The texts of a slot's braces as the module reads them, in the order of the
// text rows of kShortcutFields.
constexpr std::string sfxcore::Shortcut::*kReadBraces[] = {
    &sfxcore::Shortcut::srcFile, &sfxcore::Shortcut::cmdLine, &sfxcore::Shortcut::destSubDir,
    &sfxcore::Shortcut::desc,    &sfxcore::Shortcut::name,    &sfxcore::Shortcut::workDir};
static_assert(std::count_if(std::begin(kShortcutFields), std::end(kShortcutFields),
                            [](const SlotField& f) { return f.kind == FieldKind::Text; }) ==
              std::ssize(kReadBraces));

std::optional<InstallerProblem> CompareShortcut(const ShortcutSlot& slot, const sfxcore::Shortcut& got,
                                                const std::string& field, const CodePage& page, Language language) {
  if (got.code != ShortcutTypeCode(slot.DestDirType, slot.DestDirIsAllUser))
    return Misread(field + ".DestDirType", "", true, page, language);
  std::size_t brace = 0;
  const SlotField* last = nullptr;
  for (const SlotField& f : kShortcutFields) {
    if (f.kind != FieldKind::Text) continue;
    std::string want = page.ToUtf8(slot.*f.text);
    if (got.*kReadBraces[brace++] != want) return Misread(field + "." + f.name, want, true, page, language);
    last = &f;
  }
  // A field that swallowed its neighbours' braces leaves the last one short.
  if (!got.icon.empty()) return Misread(field + "." + last->name, page.ToUtf8(slot.*last->text), true, page, language);
  return std::nullopt;
}

// CompareBlock with the lines already made from `s`.
std::optional<InstallerProblem> CompareEntries(const InstallerSettings& s, std::span<const BlockEntry> planned,
                                               std::string_view blockText, const CodePage& page,
                                               SettingsFields fields, Language language) {
  const sfxcore::Config c = sfxcore::ParseConfig(blockText);
  // The module keeps the entries of one key in their order and does not care
  // how keys interleave: the n-th planned entry of a key pairs with its n-th
  // entry read, so a key missing on either side names its own field.
  std::map<std::string_view, std::vector<std::size_t>> read;  // key: indexes into c.entries
  for (std::size_t i = 0; i < c.entries.size(); ++i) read[c.entries[i].first].push_back(i);
  std::map<std::string_view, std::size_t> taken;
  for (const BlockEntry& p : planned) {
    const std::vector<std::size_t>& mine = read[p.key];
    const std::size_t n = taken[p.key]++;
    const std::string want = page.ToUtf8(p.value);
    if (n >= mine.size())
      return Problem(Kind::ValueMisread, p.field,
                     Tell(page, language, "field %1: the module would not find its %2 entry",
                          "设置项 %1：自解压模块会找不到它的 %2 项", {p.field, std::string(p.key)}));
    if (!p.slot) {
      if (c.entries[mine[n]].second != want) return Misread(p.field, want, false, page, language);
      continue;
    }
    // A shortcut is compared field by field, so that the field at fault is named.
    if (n >= c.shortcuts.size()) return Misread(p.field, want, true, page, language);
    if (auto problem = CompareShortcut(*p.slot, c.shortcuts[n], p.field, page, language)) return problem;
  }
  for (const auto& [key, value] : c.entries) {
    if (taken[key] >= read[key].size()) continue;
    const SettingsField* f = FieldOfKey(fields, key);
    const std::string field = f ? f->name : key;
    return Problem(Kind::ValueMisread, field,
                   Tell(page, language, "field %1: the module would read an entry %2 the settings do not hold",
                        "设置项 %1：自解压模块会读到设置中没有的 %2 项", {field, std::string(key)}));
  }
  // Numbers as the module takes them: a set of bits below 0 is read as none.
  for (const SettingsField& f : fields)
    if (f.bits && s.*f.number < 0)
      return Problem(Kind::ValueMisread, f.name,
                     Tell(page, language, "field %1: %2 is not a set of bits; the module reads it as 0",
                          "设置项 %1：%2 不是一组标志位，自解压模块会读成 0", {f.name, std::to_string(s.*f.number)}));
  return std::nullopt;
}

}  // namespace

std::optional<InstallerProblem> CompareBlock(const InstallerSettings& s, std::string_view blockText,
                                             const CodePage& page, SettingsFields fields, Language language) {
  return CompareEntries(s, BlockEntries(s, fields), blockText, page, fields, language);
}

std::optional<InstallerProblem> CheckInstaller(const InstallerSettings& s, const CodePage& page,
                                               SettingsFields fields, Language language) {
  const std::string& path = s.ArchiveFile;
  if (path.empty()) return Problem(Kind::ArchiveUnreadable, path, Tell(page, language, "no archive given", "没有 7z 压缩文件"));
  platform::FileProblem why;
  std::optional<platform::InputFile> archive = platform::InputFile::TryOpen(path, why);
  if (!archive && why.kind == platform::FileProblem::Kind::NotRegular)
    return Problem(Kind::ArchiveNotAFile, path,
                   Tell(page, language, "the archive %1 is %2, not a regular file", "7z 压缩文件不是普通文件：%1（是%2）",
                        {path, page.FromUtf8Lossy(FileTypeWords(language, why.type))}));
  if (!archive)
    return Problem(Kind::ArchiveUnreadable, path,
                   Tell(page, language, "cannot open the archive %1: %2", "无法打开 7z 压缩文件：%1（%2）",
                        {path, page.FromUtf8Lossy(why.kind == platform::FileProblem::Kind::System
                                                      ? SystemWords(language, why.err)
                                                      : Say(language, why.Reason(), "无法读取"))}));
  std::uint8_t signature[sizeof sfxcore::kSevenZipSignature];
  std::size_t got = 0;
  if (!archive->ReadAt(0, signature, sizeof signature, &got))
    return Problem(Kind::ArchiveUnreadable, path,
                   Tell(page, language, "cannot read the archive %1: %2", "无法读取 7z 压缩文件：%1（%2）",
                        {path, page.FromUtf8Lossy(SystemWords(language, errno))}));
  if (got != sizeof signature || std::memcmp(signature, sfxcore::kSevenZipSignature, sizeof signature) != 0)
    return Problem(Kind::NotSevenZip, path,
                   Tell(page, language, "the archive %1 is not a 7z archive (no 7z signature at its start)",
                        "这个文件不是 7z 压缩文件（开头没有 7z 标志）：%1", {path}));

  const std::vector<BlockEntry> entries = BlockEntries(s, fields);
  // The end marker inside a text ends the block there: the module would find no archive after it.
  for (const BlockEntry& e : entries)
    for (const auto& [field, text] : TextsOf(e))
      if (page.ToUtf8(*text).find(sfxcore::kEndMarker) != std::string::npos)
        return Problem(Kind::ValueMisread, field,
                       Tell(page, language, "field %1: it holds the block's end marker %2",
                            "设置项 %1：其中有配置块的结束标记 %2", {field, std::string(sfxcore::kEndMarker)}));

  const std::string block = BuildConfigBlock(entries, page);
  if (block.size() > sfxcore::kSearchWindow)
    return Problem(Kind::BlockTooLarge, "",
                   Tell(page, language, "the configuration block is %1 bytes; the module searches only %2 bytes after itself for it",
                        "配置块有 %1 字节，而自解压模块只在自身之后的 %2 字节内查找它",
                        {std::to_string(block.size()), std::to_string(sfxcore::kSearchWindow)}));

  PlannedInstaller installer(ModuleBytes() + block, *archive);
  sfxcore::Located located;
  sfxcore::Result found = sfxcore::LocateArchive(installer, &located);
  if (!found.ok() || !located.hasBlock)
    return Problem(Kind::BlockTooLarge, "",
                   Tell(page, language, "the module would not find the configuration block within %1 bytes after itself: %2",
                        "自解压模块在自身之后的 %1 字节内会找不到配置块：%2",
                        {std::to_string(sfxcore::kSearchWindow), page.FromUtf8Lossy(CoreWords(found, language))}));

  sfxcore::Archive reader;
  sfxcore::Result opened = reader.Open(installer, located.archiveOffset);
  if (!opened.ok())
    return Problem(Kind::ArchiveRefused, path,
                   Tell(page, language, "the installer would refuse the archive %1: %2", "自解压模块无法安装这个压缩文件：%1（%2）",
                        {path, page.FromUtf8Lossy(CoreWords(opened, language))}));

  return CompareEntries(s, entries, located.block, page, fields, language);
}

std::optional<InstallerProblem> CheckInstaller(const InstallerSettings& settings) {
  return CheckInstaller(settings, AnsiCodePage());
}

}  // namespace tarvelo
