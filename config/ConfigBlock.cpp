#include "config/ConfigBlock.h"

namespace tarvelo {
namespace {

constexpr const char* kCrLf = "\r\n";

void AppendLine(AnsiText& t, const char* key, const AnsiText& value) {
  t += key;
  t += "=\"";
  t += value;
  t += '"';
  t += kCrLf;
}

void AppendTextLine(AnsiText& t, const char* key, const AnsiText& value) {
  if (!value.empty()) AppendLine(t, key, value);
}

void AppendNumberLine(AnsiText& t, const char* key, std::int32_t value) {
  if (value != 0) AppendLine(t, key, std::to_string(value));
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
    AnsiText line = "Shortcut=\"" + ShortcutTypeCode(s.DestDirType, s.DestDirIsAllUser);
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
  AnsiText t = kBlockStartMarker;
  t += kCrLf;
  AnsiText installPath = DoubleFirst(s.ExtractDir, '\\', page);
  AppendTextLine(t, "InstallPath", installPath);
  AppendLine(t, "GUIMode", s.Display ? "1" : "2");
  if (s.SelfDelete) AppendLine(t, "SelfDelete", "1");
  for (const AnsiText& program : s.RunPrograms) AppendLine(t, "RunProgram", DoubleFirst(program, '\\', page));
  AppendNumberLine(t, "ExtractDialogWidth", s.ExtractDlgWidth);
  AppendNumberLine(t, "ExtractPathWidth", s.PathDlgWidth);
  AppendTextLine(t, "Title", s.Title);
  AppendTextLine(t, "BeginPrompt", s.BeginPrompt);
  AppendTextLine(t, "ExtractPathText", s.ExtractPathText);
  AppendTextLine(t, "ExtractPathTitle", s.ExtractPathTitle);
  AppendTextLine(t, "ExtractTitle", s.ExtractTitle);
  AppendTextLine(t, "ExtractDialogText", s.ExtractDialogText);
  AppendTextLine(t, "ExtractCancelText", s.ExtractDialogCancelText);
  AppendTextLine(t, "CancelPrompt", s.CancelPrompt);
  AppendTextLine(t, "ErrorTitle", s.ErrorTitle);
  AppendTextLine(t, "FinishMessage", s.FinishMessage);
  AppendTextLine(t, "HelpText", s.HelpMessage);
  AppendNumberLine(t, "GUIFlags", s.GuiFlags);
  t += BuildShortcutLines(s.Shortcuts, page);
  t += kBlockEndMarker;
  return page.ToUtf8(t);
}

std::string BuildConfigBlock(const InstallerSettings& settings) {
  return BuildConfigBlock(settings, AnsiCodePage());
}

}  // namespace tarvelo
