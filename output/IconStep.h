#pragma once
// The icon step: after the installer is written, the resource editor
// overwrites its icon group 101 (language 0) with the chosen icon file.
#include <string>
#include <string_view>

#include "config/InstallerSettings.h"
#include "output/Callbacks.h"

namespace tarvelo {

// The editor's name next to the program, where the carried one is unpacked.
inline constexpr const char* kEditorFileName = "ResHacker.exe";
// The editor's command line: editor, installer (read), installer (written),
// icon file.
inline constexpr const char* kEditorCommandFormat = "\"%s\" -addoverwrite \"%s\",\"%s\",\"%s\",IconGroup,101,0";

// The same editor puts the installer's version information in; the third
// path is the file holding the VS_VERSION_INFO block.
inline constexpr const char* kVersionCommandFormat =
    "\"%s\" -addoverwrite \"%s\",\"%s\",\"%s\",VersionInfo,1,0";

// The installed layout's private folder (beside bin/), where the package puts the editor.
inline constexpr const char* kEditorInstallDir = "lib/tarvelo";

// Where the editor is used from, the first that fits: kEditorFileName beside
// the program; ../lib/tarvelo/ from the program's folder (the installed
// layout); the program's folder itself when it may be written and is neither
// a folder on PATH nor an installed bin/ (a build tree, an unpacked copy);
// else the user's data folder, $XDG_DATA_HOME/tarvelo/ (by default
// ~/.local/share/tarvelo/). Only the last two are ever unpacked into.
std::string DefaultEditorPath();

// The editor a step will run: ResHackerExeFile when set, else
// DefaultEditorPath(), unpacked there first when no file is there. Throws
// platform::FileError (one line naming the folder and the ways out) or PayloadMissing.
std::string EditorFor(const InstallerSettings& settings);

// kEditorCommandFormat filled in. The paths go in as they are, except that a
// double quote in one (a Linux name may hold it, a Windows name cannot) is
// escaped by the Windows rules so that it cannot end the quoted path and add
// arguments of its own.
std::string BuildEditorCommandLine(const std::string& editor, const std::string& installer, const std::string& icon,
                                   std::string_view format = kEditorCommandFormat);

// Reports IconStarted; nothing more when IconFileName names no existing file.
// Otherwise picks the editor (ResHackerExeFile when it holds any character,
// untested; else the default path, unpacked from the payload resource_editor
// when no file is there), starts it hidden without waiting, and reports
// IconEnded. Only the unpacking can fail; that failure is thrown.
void ReplaceIcon(const InstallerSettings& settings, const StatusSink& status);

// How the editor ended, for callers that wait for it.
enum class IconStepResult {
  NoIcon,            // IconFileName names no existing file: nothing was started
  Replaced,          // the editor ended with status 0
  EditorNotStarted,  // the editor could not be started
  EditorFailed,      // the editor ended with another status or a signal
};
struct IconStepOutcome {
  IconStepResult result = IconStepResult::NoIcon;
  std::string detail;  // what went wrong, for a message
  int exitCode = -1;   // EditorFailed: the status it ended with, or
  int signal = 0;      // the signal that ended it
};

// ReplaceIcon's steps and status, but it waits for the editor and reports its
// outcome: for scripts, which need the finished file. IconEnded is reported
// once the editor has ended.
IconStepOutcome ReplaceIconAndWait(const InstallerSettings& settings, const StatusSink& status);

// The version step for scripts: the editor (picked as for the icon) puts the
// version block in the file `versionData` into SfxFile; waits for it.
// Result Replaced when it ended with status 0.
IconStepOutcome ReplaceVersionAndWait(const InstallerSettings& settings, const std::string& versionData);

// Writes the payload of that name to a new file at path (replacing any file
// there), 8,192 bytes at a time, and makes it executable. When the path is in
// the user's data folder, the missing folders up to it are created first. Throws
// PayloadMissing before any file is touched, platform::FileError when the file cannot be
// created or written.
void ExtractResourceToFile(std::string_view name, const std::string& path);

}  // namespace tarvelo
