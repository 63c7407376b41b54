#pragma once
// The record of one create request. Texts are byte strings in the ANSI code
// page (see CodePage.h), exactly as the window or the settings file gave them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo {

using AnsiText = std::string;

struct ShortcutSlot {
  std::int32_t DestDirType = 0;  // 0 desktop, 1 Start menu, 2 programs, 3 startup; other: none
  bool DestDirIsAllUser = false;
  AnsiText SrcFile;  // empty: the slot is not used
  AnsiText CmdLine;
  AnsiText DestSubDir;
  AnsiText Desc;
  AnsiText Name;
  AnsiText WorkDir;

  bool operator==(const ShortcutSlot&) const = default;
};

inline constexpr std::size_t kShortcutSlotCount = 5;

struct InstallerSettings {
  AnsiText ArchiveFile;
  AnsiText SfxFile;
  AnsiText ExtractDir;
  bool Display = false;
  bool SelfDelete = false;
  std::vector<AnsiText> RunPrograms;
  std::int32_t ExtractDlgWidth = 0;
  std::int32_t PathDlgWidth = 0;
  AnsiText Title;
  AnsiText BeginPrompt;
  AnsiText ExtractPathText;
  AnsiText ExtractPathTitle;
  AnsiText ExtractTitle;
  AnsiText ExtractDialogText;
  AnsiText ExtractDialogCancelText;
  AnsiText CancelPrompt;
  AnsiText ErrorTitle;
  AnsiText FinishMessage;
  AnsiText HelpMessage;
  std::int32_t GuiFlags = 0;  // bits: sfxcore::GuiFlag (sfx/core/BlockFormat.h)
  std::array<ShortcutSlot, kShortcutSlotCount> Shortcuts{};
  AnsiText IconFileName;
  AnsiText ResHackerExeFile;
  // The module's languages the installer carries: "all" or empty for all
  // fourteen, else tags separated by commas (output/LanguageStep.h). Not a key
  // of the block: the builder adds the texts to the module.
  std::string Languages;

  bool operator==(const InstallerSettings&) const = default;
};

}  // namespace tarvelo
