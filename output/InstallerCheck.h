#pragma once
// Refuses, before the output is touched, an installer that the module could
// never run: it asks the module's own core (sfxcore) what it would make of
// the archive and of the block.
#include <optional>
#include <string>
#include <string_view>

#include "config/CodePage.h"
#include "config/InstallerSettings.h"
#include "config/SettingsFields.h"
#include "output/Sentences.h"

namespace tarvelo {

struct InstallerProblem {
  enum class Kind {
    ArchiveUnreadable,  // no path, missing, no permission: the assembly's own failure
    ArchiveNotAFile,    // a folder, a FIFO, a device
    NotSevenZip,        // no 7z signature at its start
    ArchiveRefused,     // the module refuses its headers, a method or a name
    BlockTooLarge,      // the module would not find the block's end
    ValueMisread,       // a setting the module would read differently
  };
  Kind kind;
  std::string subject;  // the settings field or the archive's path
  std::string message;  // one line naming the subject, in the ANSI code page and the language asked for
};

// Nothing when the module will find the block, read back every value as the
// settings hold it, and accept the archive. Reads the archive's headers and
// the carried module (PayloadMissing when there is none); writes nothing.
std::optional<InstallerProblem> CheckInstaller(const InstallerSettings& settings, const CodePage& page,
                                               SettingsFields fields = kSettingsFields,
                                               Language language = Language::English);
std::optional<InstallerProblem> CheckInstaller(const InstallerSettings& settings);

// The block part of the check: `blockText` (between the markers) read as the
// module reads it against what `fields` make of `settings`. Nothing when every
// entry reads back as planned, else the field of the first one that does not,
// of one missing, or of one the settings do not hold.
std::optional<InstallerProblem> CompareBlock(const InstallerSettings& settings, std::string_view blockText,
                                             const CodePage& page, SettingsFields fields = kSettingsFields,
                                             Language language = Language::English);

}  // namespace tarvelo
