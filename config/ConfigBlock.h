#pragma once
// The configuration block: the UTF-8 text between the module and the archive
// that tells the installer what to do.
#include <array>
#include <string>

#include "config/CodePage.h"
#include "config/InstallerSettings.h"
#include "sfx/core/BlockFormat.h"

namespace tarvelo {

// The block's bytes: built in the ANSI code page, returned as UTF-8.
std::string BuildConfigBlock(const InstallerSettings& settings);
std::string BuildConfigBlock(const InstallerSettings& settings, const CodePage& page);

// ANSI text of the "Shortcut" lines of the used slots, escaped, each ending in CR LF.
AnsiText BuildShortcutLines(const std::array<ShortcutSlot, kShortcutSlotCount>& slots, const CodePage& page);

// "D", "S", "P" or "T" for places 0 to 3, nothing otherwise; then "u" unless all users.
AnsiText ShortcutTypeCode(std::int32_t destDirType, bool destDirIsAllUser);

}  // namespace tarvelo
