#pragma once
// What the window checks before its output is opened, and the temporary
// folder beside the output in which the installer is made: nothing the user
// had is touched until every check has passed and every step has succeeded.
#include <optional>
#include <string>

#include "config/InstallerSettings.h"

namespace tarvelo {

struct RequestProblem {
  enum class Kind {
    NoArchive,
    ArchiveMissing,
    ArchiveUnreadable,     // detail: the system's words
    ArchiveNotAFile,       // a folder, a FIFO, a device
    ArchiveRejected,       // not 7z, or refused by the module: detail says why
    SettingRefused,        // path: the field the module would misread; detail says how
    NoOutput,
    OutputFolderMissing,   // path: the folder
    OutputFolderReadOnly,  // path: the folder; detail: the system's words
    OutputNotAFile,        // a folder or something else that is no regular file
    OutputIsInput,         // path: the archive, the icon, the editor or this program
    IconMissing,
    IconUnreadable,        // detail: the system's words
    NotAnIcon,
    EditorMissing,
  };
  Kind kind;
  std::string path;    // the file or folder at fault, in the ANSI code page
  std::string detail;  // why, in English; may be empty
};

// Every check that can be made before a file is written, in the order the
// user reads the window: the archive (a readable regular 7z file the module
// accepts, and settings it reads back as given), the output (a name in an
// existing folder that may be written, not a file the request reads or this
// program), the icon (a readable icon file) and a named editor (an existing
// file). Writes nothing.
std::optional<RequestProblem> CheckRequest(const InstallerSettings& settings);

// True when the bytes start an icon file: reserved 0, type 1, at least one
// image, and room for the directory.
bool LooksLikeIcon(const std::string& head, unsigned long long size);

// A temporary folder beside the output (".<name>.tarvelo-XXXXXX"); the
// installer is made in it and renamed into place. The folder and its files go
// when the object does.
class OutputStaging {
 public:
  // Throws IoError when the folder cannot be made.
  explicit OutputStaging(const std::string& output);
  ~OutputStaging();
  OutputStaging(const OutputStaging&) = delete;
  OutputStaging& operator=(const OutputStaging&) = delete;

  // Where the installer is written before it is published.
  const std::string& File() const { return file_; }
  // Renames File() to the output; throws IoError.
  void Publish();

 private:
  std::string output_, folder_, file_;
};

}  // namespace tarvelo
