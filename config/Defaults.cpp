#include "config/Defaults.h"

#include "config/SettingsFields.h"

namespace tarvelo {

InstallerSettings DefaultInstallerSettings(const CodePage& page) {
  InstallerSettings s;
  ApplyDefaults(s, kSettingsFields, &page);
  return s;
}

InstallerSettings DefaultInstallerSettings() { return DefaultInstallerSettings(AnsiCodePage()); }

}  // namespace tarvelo
