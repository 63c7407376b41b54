#pragma once
// Every field of the settings, once: its name (the JSON key and the name in
// messages), its block key, its kind and its default. The block writer, the
// installer check, the JSON reader and writer, the window's starting record
// (Defaults.h) and tarvelo-cli's help walk these tables; every block key of
// sfx/core/BlockFormat.h must have its row (checked in SettingsFields.cpp),
// and the tests hold the manual page and their samples to the rows. The
// README's layout section has the steps for a new key.
#include <cstdint>
#include <span>

#include "config/Defaults.h"
#include "config/InstallerSettings.h"
#include "sfx/core/BlockFormat.h"

namespace tarvelo {

enum class FieldKind : std::uint8_t {
  Path,       // a file system name for the builder; not in the block
  Text,       // a line when not empty
  Flag,       // a line with whenTrue or whenFalse, none for kNoLine
  Number,     // a line when not 0
  List,       // a line per entry, an empty one too
  Shortcuts,  // a line per used slot (see kShortcutFields)
};

using ShortcutSlots = std::array<ShortcutSlot, kShortcutSlotCount>;

inline constexpr int kNoLine = -1;

// One row. Only the member of its kind is set; the setters below read as the
// row's properties.
template <class Record>
struct FieldOf {
  FieldKind kind;
  const char* name;
  const char* key = nullptr;  // nullptr: not a line of its own
  AnsiText Record::*text = nullptr;
  bool Record::*flag = nullptr;
  std::int32_t Record::*number = nullptr;
  std::vector<AnsiText> Record::*list = nullptr;
  ShortcutSlots Record::*shortcuts = nullptr;
  bool firstBackslashDoubled = false;  // the module reads the value as a path
  int whenTrue = 1;
  int whenFalse = kNoLine;
  bool bits = false;            // a set of bits: below 0 the module reads 0, not every bit
  // A number's range for tarvelo-cli's settings file; for a set of bits,
  // `maximum` is every bit there is.
  std::int32_t minimum = INT32_MIN;
  std::int32_t maximum = INT32_MAX;
  std::int32_t initial = 0;     // flag or number, for the window and tarvelo-cli
  const char* windowText = "";  // UTF-8; the window's only: tarvelo-cli leaves texts empty

  constexpr FieldOf FirstBackslashDoubled() const { return With(&FieldOf::firstBackslashDoubled, true); }
  constexpr FieldOf Bits() const { return With(&FieldOf::bits, true); }
  constexpr FieldOf Initially(std::int32_t value) const { return With(&FieldOf::initial, value); }
  constexpr FieldOf Range(std::int32_t low, std::int32_t high) const {
    return With(&FieldOf::minimum, low).With(&FieldOf::maximum, high);
  }
  constexpr FieldOf InWindow(const char* utf8) const { return With(&FieldOf::windowText, utf8); }

 private:
  template <class T>
  constexpr FieldOf With(T FieldOf::*member, T value) const {
    FieldOf f = *this;
    f.*member = value;
    return f;
  }
};

template <class Record>
constexpr FieldOf<Record> PathField(const char* name, AnsiText Record::*member) {
  return {.kind = FieldKind::Path, .name = name, .text = member};
}
template <class Record>
constexpr FieldOf<Record> TextField(const char* name, AnsiText Record::*member, const char* key = nullptr) {
  return {.kind = FieldKind::Text, .name = name, .key = key, .text = member};
}
template <class Record>
constexpr FieldOf<Record> FlagField(const char* name, bool Record::*member, const char* key = nullptr, int whenTrue = 1,
                                    int whenFalse = kNoLine) {
  return {
      .kind = FieldKind::Flag, .name = name, .key = key, .flag = member, .whenTrue = whenTrue, .whenFalse = whenFalse};
}
template <class Record>
constexpr FieldOf<Record> NumberField(const char* name, std::int32_t Record::*member, const char* key = nullptr) {
  return {.kind = FieldKind::Number, .name = name, .key = key, .number = member};
}
template <class Record>
constexpr FieldOf<Record> ListField(const char* name, std::vector<AnsiText> Record::*member, const char* key) {
  return {.kind = FieldKind::List, .name = name, .key = key, .list = member};
}
template <class Record>
constexpr FieldOf<Record> ShortcutsField(const char* name, ShortcutSlots Record::*member, const char* key) {
  return {.kind = FieldKind::Shortcuts, .name = name, .key = key, .shortcuts = member};
}

using SettingsField = FieldOf<InstallerSettings>;
using SlotField = FieldOf<ShortcutSlot>;

namespace field_rows {
using R = InstallerSettings;
namespace key = sfxcore::key;

// In the block's order.
inline constexpr SettingsField kSettingsFields[] = {
    PathField("ArchiveFile", &R::ArchiveFile),
    PathField("SfxFile", &R::SfxFile),
    TextField("ExtractDir", &R::ExtractDir, key::kInstallPath).FirstBackslashDoubled(),
    FlagField("Display", &R::Display, key::kGuiMode, sfxcore::kGuiModeDisplay, sfxcore::kGuiModeHidden).Initially(true),
    FlagField("SelfDelete", &R::SelfDelete, key::kSelfDelete),
    ListField("RunPrograms", &R::RunPrograms, key::kRunProgram).FirstBackslashDoubled(),
    // Pixels as window messages carry them, 16 bits; 0 or less is the
    // module's own width (the window keeps a negative one as it is).
    NumberField("ExtractDlgWidth", &R::ExtractDlgWidth, key::kExtractDialogWidth).Range(-32768, 32767),
    NumberField("PathDlgWidth", &R::PathDlgWidth, key::kExtractPathWidth).Range(-32768, 32767),
    TextField("Title", &R::Title, key::kTitle).InWindow(defaults::kTitle),
    TextField("BeginPrompt", &R::BeginPrompt, key::kBeginPrompt).InWindow(defaults::kBeginPrompt),
    TextField("ExtractPathText", &R::ExtractPathText, key::kExtractPathText).InWindow(defaults::kExtractPathText),
    TextField("ExtractPathTitle", &R::ExtractPathTitle, key::kExtractPathTitle).InWindow(defaults::kExtractPathTitle),
    TextField("ExtractTitle", &R::ExtractTitle, key::kExtractTitle).InWindow(defaults::kExtractTitle),
    TextField("ExtractDialogText", &R::ExtractDialogText, key::kExtractDialogText)
        .InWindow(defaults::kExtractDialogText),
    TextField("ExtractDialogCancelText", &R::ExtractDialogCancelText, key::kExtractCancelText),
    TextField("CancelPrompt", &R::CancelPrompt, key::kCancelPrompt),
    TextField("ErrorTitle", &R::ErrorTitle, key::kErrorTitle),
    TextField("FinishMessage", &R::FinishMessage, key::kFinishMessage),
    TextField("HelpMessage", &R::HelpMessage, key::kHelpText),
    NumberField("GuiFlags", &R::GuiFlags, key::kGuiFlags)
        .Bits()
        .Range(0, sfxcore::kAllGuiFlags)
        .Initially(sfxcore::kAllGuiFlags),
    ShortcutsField("Shortcuts", &R::Shortcuts, key::kShortcut),
    PathField("IconFileName", &R::IconFileName),
    PathField("ResHackerExeFile", &R::ResHackerExeFile),
};

// One slot's fields. Its line is the place code of the first two (see
// ShortcutTypeCode), then each text in braces in this order.
inline constexpr SlotField kShortcutFields[] = {
    // -1: no place chosen (the window's drop-down list with nothing selected).
    NumberField("DestDirType", &ShortcutSlot::DestDirType).Range(-1, 3),
    FlagField("DestDirIsAllUser", &ShortcutSlot::DestDirIsAllUser),
    TextField("SrcFile", &ShortcutSlot::SrcFile),
    TextField("CmdLine", &ShortcutSlot::CmdLine),
    TextField("DestSubDir", &ShortcutSlot::DestSubDir),
    TextField("Desc", &ShortcutSlot::Desc),
    TextField("Name", &ShortcutSlot::Name),
    TextField("WorkDir", &ShortcutSlot::WorkDir),
};
}  // namespace field_rows

using field_rows::kSettingsFields;
using field_rows::kShortcutFields;

using SettingsFields = std::span<const SettingsField>;

// The row whose block key is `key`, or nullptr.
const SettingsField* FieldOfKey(SettingsFields fields, std::string_view key);

// Flags and numbers at their defaults; with `page`, the window's texts too.
void ApplyDefaults(InstallerSettings& s, SettingsFields fields, const CodePage* page);

}  // namespace tarvelo
