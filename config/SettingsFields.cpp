#include "config/SettingsFields.h"

#include <algorithm>
#include <optional>

namespace tarvelo {
// A sanitizer build keeps every null check, so GCC cannot fold a global's
// address into a constant there; the plain build holds the table to the keys.
#ifndef __SANITIZE_ADDRESS__
namespace {

// How many rows have `key` as their block key; with `kind`, of that kind only.
constexpr int RowsOfKey(std::string_view key, std::optional<FieldKind> kind = std::nullopt) {
  int rows = 0;
  for (const SettingsField& f : kSettingsFields)
    if (f.key && key == f.key && (!kind || f.kind == *kind)) ++rows;
  return rows;
}

// The module's keys (sfx/core/BlockFormat.h) and the rows agree: a key added
// there without its row here, or a row whose key the module does not read,
// stops the build.
constexpr bool EveryBlockKeyHasOneRow() {
  for (std::string_view k : sfxcore::key::kAll)
    if (RowsOfKey(k) != 1) return false;
  return true;
}
static_assert(EveryBlockKeyHasOneRow(), "a key of sfx/core/BlockFormat.h has no row, or more than one");

constexpr bool EveryRowKeyIsABlockKey() {
  for (const SettingsField& f : kSettingsFields)
    if (f.key && std::ranges::find(sfxcore::key::kAll, std::string_view(f.key)) == std::end(sfxcore::key::kAll))
      return false;
  return true;
}
static_assert(EveryRowKeyIsABlockKey(), "a row's key is not one of sfx/core/BlockFormat.h");

// What the module keeps as a text the builder writes as one.
#define TARVELO_TEXT_ROW(id, text, member) RowsOfKey(text, FieldKind::Text) == 1 &&
static_assert(SFXCORE_TEXT_KEYS(TARVELO_TEXT_ROW) true, "a text key of the module is not a text row");
#undef TARVELO_TEXT_ROW

}  // namespace
#endif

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
