#include "config/ConfigBlock.h"

namespace tarvelo {
namespace {

namespace key = sfxcore::key;

constexpr const char* kCrLf = "\r\n";

void AppendLine(AnsiText& t, const char* name, const AnsiText& value) {
  t += name;
  t += "=\"";
  t += value;
  t += '"';
  t += kCrLf;
}

void AppendTextLine(AnsiText& t, const char* name, const AnsiText& value) {
  if (!value.empty()) AppendLine(t, name, value);
}

void AppendNumberLine(AnsiText& t, const char* name, std::int32_t value) {
  if (value != 0) AppendLine(t, name, std::to_string(value));
}

}  // namespace

AnsiText ShortcutTypeCode(std::int32_t destDirType, bool destDirIsAllUser) {
  static constexpr const char* kPlaces[] = {"D", "S", "P", "T"};
  AnsiText code = destDirType >= 0 && destDirType < 4 ? kPlaces[destDirType] : "";
  if (!destDirIsAllUser) code += 'u';
  return code;
}

AnsiText BuildShortcutLines(const std::array<ShortcutSlot, kShortcutSlotCount>& slots, const CodePage& page) {
  AnsiText result;
  for (const ShortcutSlot& s : slots) {
    if (s.SrcFile.empty()) continue;
    AnsiText line = key::kShortcut + AnsiText("=\"") + ShortcutTypeCode(s.DestDirType, s.DestDirIsAllUser);
    for (const AnsiText* part : {&s.SrcFile, &s.CmdLine, &s.DestSubDir, &s.Desc, &s.Name, &s.WorkDir}) {
      line += ",{";
      line += *part;
      line += '}';
    }
    line += ",{}\"";
    line += kCrLf;
    line = DoubleFirst(std::move(line), '\\', page);
    line = DoubleFirst(std::move(line), '%', page);
    result += line;
  }
  return result;
}

std::string BuildConfigBlock(const InstallerSettings& s, const CodePage& page) {
  AnsiText t(sfxcore::kStartMarker);
  t += kCrLf;
  AnsiText installPath = DoubleFirst(s.ExtractDir, '\\', page);
  AppendTextLine(t, key::kInstallPath, installPath);
  AppendLine(t, key::kGuiMode, s.Display ? "1" : "2");
  if (s.SelfDelete) AppendLine(t, key::kSelfDelete, "1");
  for (const AnsiText& program : s.RunPrograms) AppendLine(t, key::kRunProgram, DoubleFirst(program, '\\', page));
  AppendNumberLine(t, key::kExtractDialogWidth, s.ExtractDlgWidth);
  AppendNumberLine(t, key::kExtractPathWidth, s.PathDlgWidth);
  AppendTextLine(t, key::kTitle, s.Title);
  AppendTextLine(t, key::kBeginPrompt, s.BeginPrompt);
  AppendTextLine(t, key::kExtractPathText, s.ExtractPathText);
  AppendTextLine(t, key::kExtractPathTitle, s.ExtractPathTitle);
  AppendTextLine(t, key::kExtractTitle, s.ExtractTitle);
  AppendTextLine(t, key::kExtractDialogText, s.ExtractDialogText);
  AppendTextLine(t, key::kExtractCancelText, s.ExtractDialogCancelText);
  AppendTextLine(t, key::kCancelPrompt, s.CancelPrompt);
  AppendTextLine(t, key::kErrorTitle, s.ErrorTitle);
  AppendTextLine(t, key::kFinishMessage, s.FinishMessage);
  AppendTextLine(t, key::kHelpText, s.HelpMessage);
  AppendNumberLine(t, key::kGuiFlags, s.GuiFlags);
  t += BuildShortcutLines(s.Shortcuts, page);
  t += sfxcore::kEndMarker;
  return page.ToUtf8(t);
}

std::string BuildConfigBlock(const InstallerSettings& settings) {
  return BuildConfigBlock(settings, AnsiCodePage());
}

}  // namespace tarvelo
