#include "config/SettingsFields.h"

namespace tarvelo {

const SettingsField* FieldOfKey(SettingsFields fields, std::string_view key) {
  for (const SettingsField& f : fields)
    if (f.key && key == f.key) return &f;
  return nullptr;
}

void ApplyDefaults(InstallerSettings& s, SettingsFields fields, const CodePage* page) {
  for (const SettingsField& f : fields) {
    if (f.flag) s.*f.flag = f.initial != 0;
    if (f.number) s.*f.number = f.initial;
    if (f.kind == FieldKind::Text && page) s.*f.text = page->FromUtf8(f.windowText);
  }
}

}  // namespace tarvelo
