#pragma once
#include <functional>

namespace tarvelo {

// What the builder is doing, as data: each face puts it into its own words.
enum class BuildEvent {
  AssemblyStarted,  // the installer is about to be written
  ArchiveCopied,    // one more chunk of the archive is in the installer
  IconStarted,      // the resource editor is about to put the icon in
  IconEnded,        // the editor has ended (or has been started, when not waited for)
};
struct BuildStatus {
  BuildEvent event;
  unsigned long long copiedBytes = 0;  // ArchiveCopied: the archive's bytes copied so far
};

// Told each BuildStatus as it happens.
using StatusSink = std::function<void(const BuildStatus&)>;
// Lets the user interface handle what is pending, then returns; never blocks.
using UiPump = std::function<void()>;

}  // namespace tarvelo
