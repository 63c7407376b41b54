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
#include "platform/File.h"

namespace tarvelo {
namespace {

using Kind = InstallerProblem::Kind;

InstallerProblem Problem(Kind kind, std::string subject, std::string message) {
  return {kind, std::move(subject), std::move(message)};
}

// The module's own verdict, in the English of the sentences around it.
std::string CoreWords(const sfxcore::Result& r) { return sfxwords::Describe(r, sfxwords::Language::English); }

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
  PayloadResource module(kPayloadModel);
  std::string bytes(module.Size(), '\0');
  bytes.resize(module.Read(bytes.data(), bytes.size()));
  return bytes;
}

// Why the module reads `value` differently, as far as it can be told.
std::string Cause(std::string_view value, bool shortcut) {
  for (std::size_t nl = value.find('\n'); nl != std::string_view::npos; nl = value.find('\n', nl + 1))
    if (sfxcore::EntryHeadLength(value, nl + 1) != 0)
      return "it holds a line break followed by Name=\", which the module reads as a new entry";
  if (value.find("\\\\") != std::string_view::npos)
    return "it holds a doubled backslash, which the module reads as one";
  if (shortcut && value.find("%%") != std::string_view::npos)
    return "it holds a doubled percent sign, which the module reads as one";
  if (shortcut && value.find("},{") != std::string_view::npos)
    return "it holds braces that the module takes for the end of the field";
  return "the module would read it differently";
}

InstallerProblem Misread(const std::string& field, std::string_view value, bool shortcut) {
  return Problem(Kind::ValueMisread, field, "field " + field + ": " + Cause(value, shortcut));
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
                            [](const SlotField& f) { return f.kind == FieldKind::Text; }) == std::size(kReadBraces));

std::optional<InstallerProblem> CompareShortcut(const ShortcutSlot& slot, const sfxcore::Shortcut& got,
                                                const std::string& field, const CodePage& page) {
  if (got.code != ShortcutTypeCode(slot.DestDirType, slot.DestDirIsAllUser))
    return Misread(field + ".DestDirType", "", true);
  std::size_t brace = 0;
  const SlotField* last = nullptr;
  for (const SlotField& f : kShortcutFields) {
    if (f.kind != FieldKind::Text) continue;
    std::string want = page.ToUtf8(slot.*f.text);
    if (got.*kReadBraces[brace++] != want) return Misread(field + "." + f.name, want, true);
    last = &f;
  }
  // A field that swallowed its neighbours' braces leaves the last one short.
  if (!got.icon.empty()) return Misread(field + "." + last->name, page.ToUtf8(slot.*last->text), true);
  return std::nullopt;
}

}  // namespace

std::optional<InstallerProblem> CompareBlock(const InstallerSettings& s, std::string_view blockText,
                                             const CodePage& page, SettingsFields fields) {
  const sfxcore::Config c = sfxcore::ParseConfig(blockText);
  // The module keeps the entries of one key in their order and does not care
  // how keys interleave: the n-th planned entry of a key pairs with its n-th
  // entry read, so a key missing on either side names its own field.
  std::map<std::string_view, std::vector<std::size_t>> read;  // key: indexes into c.entries
  for (std::size_t i = 0; i < c.entries.size(); ++i) read[c.entries[i].first].push_back(i);
  std::map<std::string_view, std::size_t> taken;
  for (const BlockEntry& p : BlockEntries(s, fields)) {
    const std::vector<std::size_t>& mine = read[p.key];
    const std::size_t n = taken[p.key]++;
    const std::string want = page.ToUtf8(p.value);
    if (n >= mine.size())
      return Problem(Kind::ValueMisread, p.field,
                     "field " + p.field + ": the module would not find its " + p.key + " entry");
    if (!p.slot) {
      if (c.entries[mine[n]].second != want) return Misread(p.field, want, false);
      continue;
    }
    // A shortcut is compared field by field, so that the field at fault is named.
    if (n >= c.shortcuts.size()) return Misread(p.field, want, true);
    if (auto problem = CompareShortcut(*p.slot, c.shortcuts[n], p.field, page)) return problem;
  }
  for (const auto& [key, value] : c.entries) {
    if (taken[key] >= read[key].size()) continue;
    const SettingsField* f = FieldOfKey(fields, key);
    const std::string field = f ? f->name : key;
    return Problem(Kind::ValueMisread, field,
                   "field " + field + ": the module would read an entry " + key + " the settings do not hold");
  }
  // Numbers as the module takes them: a set of bits below 0 is read as none.
  for (const SettingsField& f : fields)
    if (f.bits && s.*f.number < 0)
      return Problem(Kind::ValueMisread, f.name,
                     std::string("field ") + f.name + ": " + std::to_string(s.*f.number) +
                         " is not a set of bits; the module reads it as 0");
  return std::nullopt;
}

std::optional<InstallerProblem> CheckInstaller(const InstallerSettings& s, const CodePage& page,
                                               SettingsFields fields) {
  const std::string& path = s.ArchiveFile;
  if (path.empty()) return Problem(Kind::ArchiveUnreadable, path, "no archive given");
  platform::FileProblem why;
  std::optional<platform::InputFile> archive = platform::InputFile::TryOpen(path, why);
  if (!archive && why.kind == platform::FileProblem::Kind::NotRegular)
    return Problem(Kind::ArchiveNotAFile, path,
                   "the archive " + path + " is " + platform::FileTypeWords(why.type) + ", not a regular file");
  if (!archive) return Problem(Kind::ArchiveUnreadable, path, "cannot open the archive " + path + ": " + why.Reason());
  std::uint8_t signature[sizeof sfxcore::kSevenZipSignature];
  std::size_t got = 0;
  if (!archive->ReadAt(0, signature, sizeof signature, &got))
    return Problem(Kind::ArchiveUnreadable, path, "cannot read the archive " + path + ": " + std::strerror(errno));
  if (got != sizeof signature || std::memcmp(signature, sfxcore::kSevenZipSignature, sizeof signature) != 0)
    return Problem(Kind::NotSevenZip, path, "the archive " + path + " is not a 7z archive (no 7z signature at its start)");

  // The end marker inside a text ends the block there: the module would find no archive after it.
  for (const BlockEntry& e : BlockEntries(s, fields))
    for (const auto& [field, text] : TextsOf(e))
      if (page.ToUtf8(*text).find(sfxcore::kEndMarker) != std::string::npos)
        return Problem(Kind::ValueMisread, field,
                       "field " + field + ": it holds the block's end marker " + std::string(sfxcore::kEndMarker));

  const std::string block = BuildConfigBlock(s, page, fields);
  if (block.size() > sfxcore::kSearchWindow)
    return Problem(Kind::BlockTooLarge, "",
                   "the configuration block is " + std::to_string(block.size()) +
                       " bytes; the module searches only " + std::to_string(sfxcore::kSearchWindow) +
                       " bytes after itself for it");

  PlannedInstaller installer(ModuleBytes() + block, *archive);
  sfxcore::Located located;
  sfxcore::Result found = sfxcore::LocateArchive(installer, &located);
  if (!found.ok() || !located.hasBlock)
    return Problem(Kind::BlockTooLarge, "",
                   "the module would not find the configuration block within " +
                       std::to_string(sfxcore::kSearchWindow) + " bytes after itself: " +
                       page.FromUtf8Lossy(CoreWords(found)));

  sfxcore::Archive reader;
  sfxcore::Result opened = reader.Open(installer, located.archiveOffset);
  if (!opened.ok())
    return Problem(Kind::ArchiveRefused, path,
                   "the installer would refuse the archive " + path + ": " + page.FromUtf8Lossy(CoreWords(opened)));

  return CompareBlock(s, located.block, page, fields);
}

std::optional<InstallerProblem> CheckInstaller(const InstallerSettings& settings) {
  return CheckInstaller(settings, AnsiCodePage());
}

}  // namespace tarvelo
