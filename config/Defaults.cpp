#include "config/Defaults.h"
#include "sfx/core/BlockFormat.h"

namespace tarvelo {

InstallerSettings DefaultInstallerSettings(const CodePage& page) {
  InstallerSettings s;
  s.Display = true;
  for (const defaults::DefaultText& d : defaults::kTexts) s.*d.member = page.FromUtf8(d.utf8);
  s.GuiFlags = sfxcore::kAllGuiFlags;
  return s;
}

InstallerSettings DefaultInstallerSettings() { return DefaultInstallerSettings(AnsiCodePage()); }

}  // namespace tarvelo
