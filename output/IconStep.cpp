#include "output/IconStep.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "config/CodePage.h"
#include "output/Assembly.h"
#include "payloads/PayloadResource.h"
#include "platform/File.h"
#include "platform/Folder.h"
#include "platform/Platform.h"
#include "platform/Process.h"

namespace tarvelo {
namespace {

// Where the editor goes when the program's folder cannot take it.
std::string UserEditorDirectory() { return platform::UserDataDirectory() + "/tarvelo"; }


// The installed layout's private folder seen from bin/.
std::string InstalledEditorPath(const std::string& programDir) {
  return programDir + "/../" + kEditorInstallDir + "/" + kEditorFileName;
}

// A program in bin/ beside lib/tarvelo/ is an installed copy: its folders belong to the package.
bool IsInstallation(const std::string& programDir) {
  std::size_t slash = programDir.rfind('/');
  struct stat st;
  return programDir.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "bin") == 0 &&
         stat((programDir + "/../" + kEditorInstallDir).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The command line to run; false when there is no icon.
bool PrepareEditor(const InstallerSettings& settings, std::string& commandLine) {
  if (!platform::FileExists(settings.IconFileName)) return false;
  commandLine = BuildEditorCommandLine(EditorFor(settings), settings.SfxFile, settings.IconFileName);
  return true;
}

// A user-named editor may be a Windows program.
platform::StartOptions EditorStartOptions() {
  platform::StartOptions options;
  options.windowsProgramsThroughWine = true;
  return options;
}

}  // namespace

std::string DefaultEditorPath() {
  const std::string programDir = platform::OwnExecutableDirectory();
  const std::string besideProgram = programDir + "/" + kEditorFileName;
  if (platform::FileExists(besideProgram)) return besideProgram;
  const std::string installed = InstalledEditorPath(programDir);
  if (platform::FileExists(installed)) return installed;
  if (platform::DirectoryWritable(programDir) && !platform::FolderOnPath(programDir) && !IsInstallation(programDir))
    return besideProgram;
  return UserEditorDirectory() + "/" + kEditorFileName;
}

std::string EditorFor(const InstallerSettings& settings) {
  std::string editor = settings.ResHackerExeFile;
  if (editor.empty()) {
    editor = DefaultEditorPath();
    if (!platform::FileExists(editor)) ExtractResourceToFile(kPayloadResourceEditor, editor);
  }
  return editor;
}

std::string BuildEditorCommandLine(const std::string& editor, const std::string& installer, const std::string& icon,
                                   std::string_view format) {
  const std::string pieces[] = {editor, installer, installer, icon};
  std::string line;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < 4) {
      line += platform::QuoteCommandLinePath(pieces[next++]);
      ++i;
    } else {
      line += format[i];
    }
  }
  return line;
}

void ReplaceIcon(const InstallerSettings& settings, const StatusSink& status) {
  status({BuildEvent::IconStarted});
  std::string commandLine;
  if (!PrepareEditor(settings, commandLine)) return;
  platform::StartCommandLine(commandLine, EditorStartOptions());
  status({BuildEvent::IconEnded});
}

namespace {

IconStepOutcome RunEditor(const std::string& commandLine) {
  IconStepOutcome outcome;
  platform::RunOutcome run = platform::RunCommandLine(commandLine, EditorStartOptions());
  if (!run.started) {
    outcome.result = IconStepResult::EditorNotStarted;
    outcome.detail = run.problem;
  } else if (run.signal != 0) {
    outcome.result = IconStepResult::EditorFailed;
    outcome.signal = run.signal;
    outcome.detail = "the resource editor was ended by signal " + std::to_string(run.signal);
  } else if (run.exitCode != 0) {
    outcome.result = IconStepResult::EditorFailed;
    outcome.exitCode = run.exitCode;
    outcome.detail = "the resource editor ended with status " + std::to_string(run.exitCode);
  } else {
    outcome.result = IconStepResult::Replaced;
  }
  return outcome;
}

}  // namespace

IconStepOutcome ReplaceIconAndWait(const InstallerSettings& settings, const StatusSink& status) {
  status({BuildEvent::IconStarted});
  std::string commandLine;
  if (!PrepareEditor(settings, commandLine)) return {};
  IconStepOutcome outcome = RunEditor(commandLine);
  status({BuildEvent::IconEnded});
  return outcome;
}

IconStepOutcome ReplaceVersionAndWait(const InstallerSettings& settings, const std::string& versionData) {
  return RunEditor(BuildEditorCommandLine(EditorFor(settings), settings.SfxFile, versionData, kVersionCommandFormat));
}

void ExtractResourceToFile(std::string_view name, const std::string& path) {
  PayloadResource payload(name);  // a missing payload fails before the file exists
  const std::string userFolder = UserEditorDirectory();
  const bool forUser = path.size() > userFolder.size() && path.compare(0, userFolder.size() + 1, userFolder + "/") == 0;
  // One line that says where and the two ways out.
  auto cannot = [&](int err) {
    throw platform::FileError("cannot unpack the resource editor into " + userFolder + ": " + std::strerror(err) +
                                  " (name an editor with --editor, or set XDG_DATA_HOME to a folder you can write)",
                              userFolder, err);
  };
  if (forUser && !platform::MakeDirectories(userFolder)) cannot(errno);
  std::optional<platform::OutputFile> opened;
  try {
    opened.emplace(platform::OutputFile::Create(path, 0777));
  } catch (const platform::FileError& e) {
    if (forUser) cannot(e.err());
    throw;
  }
  platform::OutputFile& out = *opened;
  // It is a program: where the file may be read, it may be run. An older
  // file of that name keeps its owner and other bits.
  struct stat st;
  if (fstat(out.fd(), &st) == 0 && S_ISREG(st.st_mode)) {
    mode_t mode = st.st_mode & 07777;
    mode |= (mode & 0444) >> 2;
    if (mode != (st.st_mode & 07777) && fchmod(out.fd(), mode) != 0) 
      throw platform::FileError("make executable", path, platform::FileProblem::System(errno));
  }
  CopyPayload(payload, out);
  out.Close();
}

}  // namespace tarvelo
