#include "config/Defaults.h"

namespace tarvelo {

InstallerSettings DefaultInstallerSettings(const CodePage& page) {
  InstallerSettings s;
  s.Display = true;
  s.Title = page.FromUtf8(defaults::kTitle);
  s.BeginPrompt = page.FromUtf8(defaults::kBeginPrompt);
  s.ExtractPathTitle = page.FromUtf8(defaults::kExtractPathTitle);
  s.ExtractPathText = page.FromUtf8(defaults::kExtractPathText);
  s.ExtractTitle = page.FromUtf8(defaults::kExtractTitle);
  s.ExtractDialogText = page.FromUtf8(defaults::kExtractDialogText);
  s.GuiFlags = kAllGuiFlags;
  return s;
}

InstallerSettings DefaultInstallerSettings() { return DefaultInstallerSettings(AnsiCodePage()); }

}  // namespace tarvelo
