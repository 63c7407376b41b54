#pragma once
// The configuration block: the UTF-8 text between the module and the archive
// that tells the installer what to do.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "config/CodePage.h"
#include "config/InstallerSettings.h"
#include "config/SettingsFields.h"
#include "sfx/core/BlockFormat.h"

namespace tarvelo {

// One line of the block as the builder means it, before the block's escaping.
struct BlockEntry {
  const char* key;
  std::string field;  // the settings' field: "Title", "RunPrograms[1]", "Shortcuts[0]"
  AnsiText value;     // as the module should read it back; a shortcut's: its code and braces
  bool firstBackslashDoubled = false;
  const ShortcutSlot* slot = nullptr;  // a shortcut's, whose texts its braces hold
};

// The lines `fields` make of `settings`, in the block's order.
std::vector<BlockEntry> BlockEntries(const InstallerSettings& settings, SettingsFields fields = kSettingsFields);

// The block's bytes: built in the ANSI code page, returned as UTF-8.
std::string BuildConfigBlock(const InstallerSettings& settings);
std::string BuildConfigBlock(const InstallerSettings& settings, const CodePage& page,
                             SettingsFields fields = kSettingsFields);
// The same from the lines BlockEntries made.
std::string BuildConfigBlock(std::span<const BlockEntry> entries, const CodePage& page);

// "D", "S", "P" or "T" for places 0 to 3, nothing otherwise; then "u" unless all users.
AnsiText ShortcutTypeCode(std::int32_t destDirType, bool destDirIsAllUser);

}  // namespace tarvelo
