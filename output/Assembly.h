#pragma once
#include "config/InstallerSettings.h"
#include "output/Callbacks.h"

namespace tarvelo {

class PayloadResource;
namespace platform {
class OutputFile;
}

inline constexpr std::size_t kArchiveChunk = 131072;

// Writes SfxFile as the module (with the texts of settings.Languages added,
// output/LanguageStep.h), the configuration block and the archive, back to
// back. Status: AssemblyStarted, then ArchiveCopied (with the bytes copied so
// far) and one pump after every archive chunk. Failures are exceptions
// (platform::FileError, PayloadMissing, LanguagesError, ...); the
// files are closed and what was written stays. A request whose two paths
// name the same file is refused before anything is touched.
void AssembleInstaller(const InstallerSettings& settings, const StatusSink& status, const UiPump& pump);

// The rest of a payload into `out`, in pieces.
void CopyPayload(PayloadResource& payload, platform::OutputFile& out);

}  // namespace tarvelo
