#include "output/InstallerCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "SfxCore.h"
#include "Words.h"
#include "config/ConfigBlock.h"
#include "payloads/PayloadResource.h"
#include "platform/File.h"

namespace tarvelo {
namespace {

namespace key = sfxcore::key;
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

// One value as the builder means it and where it comes from.
struct Planned {
  const char* key;
  std::string field;  // the settings' field name
  std::string value;  // UTF-8, as the module should read it
  std::size_t slot = 0;  // for shortcuts
};

std::vector<Planned> PlannedEntries(const InstallerSettings& s, const CodePage& page) {
  std::vector<Planned> e;
  auto text = [&](const char* k, const char* field, const AnsiText& v) {
    if (!v.empty()) e.push_back({k, field, page.ToUtf8(v)});
  };
  auto number = [&](const char* k, const char* field, std::int32_t v) {
    if (v != 0) e.push_back({k, field, std::to_string(v)});
  };
  text(key::kInstallPath, "ExtractDir", s.ExtractDir);
  e.push_back({key::kGuiMode, "Display", s.Display ? "1" : "2"});
  if (s.SelfDelete) e.push_back({key::kSelfDelete, "SelfDelete", "1"});
  for (std::size_t i = 0; i < s.RunPrograms.size(); ++i)
    e.push_back({key::kRunProgram, "RunPrograms[" + std::to_string(i) + "]", page.ToUtf8(s.RunPrograms[i])});
  number(key::kExtractDialogWidth, "ExtractDlgWidth", s.ExtractDlgWidth);
  number(key::kExtractPathWidth, "PathDlgWidth", s.PathDlgWidth);
  text(key::kTitle, "Title", s.Title);
  text(key::kBeginPrompt, "BeginPrompt", s.BeginPrompt);
  text(key::kExtractPathText, "ExtractPathText", s.ExtractPathText);
  text(key::kExtractPathTitle, "ExtractPathTitle", s.ExtractPathTitle);
  text(key::kExtractTitle, "ExtractTitle", s.ExtractTitle);
  text(key::kExtractDialogText, "ExtractDialogText", s.ExtractDialogText);
  text(key::kExtractCancelText, "ExtractDialogCancelText", s.ExtractDialogCancelText);
  text(key::kCancelPrompt, "CancelPrompt", s.CancelPrompt);
  text(key::kErrorTitle, "ErrorTitle", s.ErrorTitle);
  text(key::kFinishMessage, "FinishMessage", s.FinishMessage);
  text(key::kHelpText, "HelpMessage", s.HelpMessage);
  number(key::kGuiFlags, "GuiFlags", s.GuiFlags);
  for (std::size_t i = 0; i < s.Shortcuts.size(); ++i)
    if (!s.Shortcuts[i].SrcFile.empty())
      e.push_back({key::kShortcut, "Shortcuts[" + std::to_string(i) + "]", {}, i});
  return e;
}

// As the module's reader: ASCII letters and digits, then =".
bool StartsEntry(std::string_view rest) {
  auto alnum = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  std::size_t i = 0;
  while (i < rest.size() && alnum(rest[i])) ++i;
  return i > 0 && rest.substr(i, 2) == "=\"";
}

// Why the module reads `value` differently, as far as it can be told.
std::string Cause(std::string_view value, bool shortcut) {
  for (std::size_t nl = value.find('\n'); nl != std::string_view::npos; nl = value.find('\n', nl + 1))
    if (StartsEntry(value.substr(nl + 1)))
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

std::optional<InstallerProblem> CompareShortcut(const ShortcutSlot& slot, const sfxcore::Shortcut& got,
                                                const std::string& field, const CodePage& page) {
  if (got.code != ShortcutTypeCode(slot.DestDirType, slot.DestDirIsAllUser))
    return Misread(field + ".DestDirType", "", true);
  const std::pair<const char*, const AnsiText*> parts[] = {
      {"SrcFile", &slot.SrcFile}, {"CmdLine", &slot.CmdLine}, {"DestSubDir", &slot.DestSubDir},
      {"Desc", &slot.Desc},       {"Name", &slot.Name},       {"WorkDir", &slot.WorkDir}};
  const std::string* read[] = {&got.srcFile, &got.cmdLine, &got.destSubDir, &got.desc, &got.name, &got.workDir};
  for (std::size_t i = 0; i < std::size(parts); ++i) {
    std::string want = page.ToUtf8(*parts[i].second);
    if (*read[i] != want) return Misread(field + "." + parts[i].first, want, true);
  }
  // A field that swallowed its neighbours' braces leaves the last one short.
  if (!got.icon.empty()) return Misread(field + ".WorkDir", page.ToUtf8(slot.WorkDir), true);
  return std::nullopt;
}

std::optional<InstallerProblem> CompareBlock(const InstallerSettings& s, const sfxcore::Config& c,
                                             const CodePage& page) {
  const std::vector<Planned> planned = PlannedEntries(s, page);
  std::size_t shortcut = 0;  // index into c.shortcuts
  for (std::size_t k = 0; k < planned.size(); ++k) {
    const Planned& p = planned[k];
    const bool isShortcut = std::strcmp(p.key, key::kShortcut) == 0;
    if (k >= c.entries.size() || c.entries[k].first != p.key || (!isShortcut && c.entries[k].second != p.value))
      return Misread(p.field, p.value, isShortcut);
    // A shortcut is compared field by field, so that the field at fault is named.
    if (isShortcut && shortcut < c.shortcuts.size())
      if (auto problem = CompareShortcut(s.Shortcuts[p.slot], c.shortcuts[shortcut++], p.field, page)) return problem;
  }
  if (c.entries.size() != planned.size()) return Misread(planned.back().field, planned.back().value, false);
  // Numbers as the module takes them: a width that is not positive means its default.
  if (c.guiMode != (s.Display ? 1 : 2)) return Misread("Display", "", false);
  if (c.selfDelete != s.SelfDelete) return Misread("SelfDelete", "", false);
  if (c.extractDialogWidth != std::max(s.ExtractDlgWidth, 0)) return Misread("ExtractDlgWidth", "", false);
  if (c.extractPathWidth != std::max(s.PathDlgWidth, 0)) return Misread("PathDlgWidth", "", false);
  if (c.guiFlags != static_cast<std::uint32_t>(s.GuiFlags))
    return Problem(Kind::ValueMisread, "GuiFlags",
                   "field GuiFlags: " + std::to_string(s.GuiFlags) + " is not a set of bits; the module reads it as " +
                       std::to_string(c.guiFlags));
  return std::nullopt;
}

// Every text of the record with its field name, in the ANSI code page.
std::vector<std::pair<std::string, const AnsiText*>> Texts(const InstallerSettings& s) {
  std::vector<std::pair<std::string, const AnsiText*>> t = {
      {"ExtractDir", &s.ExtractDir},
      {"Title", &s.Title},
      {"BeginPrompt", &s.BeginPrompt},
      {"ExtractPathText", &s.ExtractPathText},
      {"ExtractPathTitle", &s.ExtractPathTitle},
      {"ExtractTitle", &s.ExtractTitle},
      {"ExtractDialogText", &s.ExtractDialogText},
      {"ExtractDialogCancelText", &s.ExtractDialogCancelText},
      {"CancelPrompt", &s.CancelPrompt},
      {"ErrorTitle", &s.ErrorTitle},
      {"FinishMessage", &s.FinishMessage},
      {"HelpMessage", &s.HelpMessage}};
  for (std::size_t i = 0; i < s.RunPrograms.size(); ++i)
    t.emplace_back("RunPrograms[" + std::to_string(i) + "]", &s.RunPrograms[i]);
  for (std::size_t i = 0; i < s.Shortcuts.size(); ++i) {
    const ShortcutSlot& slot = s.Shortcuts[i];
    if (slot.SrcFile.empty()) continue;
    const std::string f = "Shortcuts[" + std::to_string(i) + "].";
    t.insert(t.end(), {{f + "SrcFile", &slot.SrcFile}, {f + "CmdLine", &slot.CmdLine},
                       {f + "DestSubDir", &slot.DestSubDir}, {f + "Desc", &slot.Desc},
                       {f + "Name", &slot.Name}, {f + "WorkDir", &slot.WorkDir}});
  }
  return t;
}

}  // namespace

std::optional<InstallerProblem> CheckInstaller(const InstallerSettings& s, const CodePage& page) {
  const std::string& path = s.ArchiveFile;
  if (path.empty()) return Problem(Kind::ArchiveUnreadable, path, "no archive given");
  platform::FileProblem why;
  std::optional<platform::InputFile> archive = platform::InputFile::TryOpen(path, why);
  if (!archive && why.kind == platform::FileProblem::Kind::NotRegular)
    return Problem(Kind::ArchiveNotAFile, path,
                   "the archive " + path + " is " + platform::FileTypeWords(why.type) + ", not a regular file");
  if (!archive) return Problem(Kind::ArchiveUnreadable, path, "cannot open the archive " + path + ": " + why.Reason());
  char signature[6];
  std::size_t got = 0;
  if (!archive->ReadAt(0, signature, sizeof signature, &got))
    return Problem(Kind::ArchiveUnreadable, path, "cannot read the archive " + path + ": " + std::strerror(errno));
  if (got != sizeof signature || std::memcmp(signature, "7z\xBC\xAF\x27\x1C", 6) != 0)
    return Problem(Kind::NotSevenZip, path, "the archive " + path + " is not a 7z archive (no 7z signature at its start)");

  // The end marker inside a text ends the block there: the module would find no archive after it.
  for (const auto& [field, text] : Texts(s))
    if (page.ToUtf8(*text).find(sfxcore::kEndMarker) != std::string::npos)
      return Problem(Kind::ValueMisread, field,
                     "field " + field + ": it holds the block's end marker " + std::string(sfxcore::kEndMarker));

  const std::string block = BuildConfigBlock(s, page);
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

  return CompareBlock(s, sfxcore::ParseConfig(located.block), page);
}

std::optional<InstallerProblem> CheckInstaller(const InstallerSettings& settings) {
  return CheckInstaller(settings, AnsiCodePage());
}

}  // namespace tarvelo
