// tarvelo-cli: the create request of the main window, for scripts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TarveloVersion.h"
#include "cli/SettingsJson.h"
#include "config/CodePage.h"
#include "config/ConfigBlock.h"
#include "config/Defaults.h"
#include "output/Assembly.h"
#include "output/IconStep.h"
#include "platform/Platform.h"

namespace {

using namespace tarvelo;

constexpr int kExitDone = 0;
constexpr int kExitUsage = 1;
constexpr int kExitFailed = 2;

constexpr const char* kHelp = R"(Usage: tarvelo-cli [OPTIONS]

Writes a self-extracting installer: the Tarvelo module, the configuration
block made from the settings, and the 7z archive, back to back.

Options:
  --settings FILE   JSON object whose keys are the settings' field names:
                    ArchiveFile, SfxFile, ExtractDir, Display, SelfDelete,
                    RunPrograms (array of texts), ExtractDlgWidth, PathDlgWidth,
                    Title, BeginPrompt, ExtractPathText, ExtractPathTitle,
                    ExtractTitle, ExtractDialogText, ExtractDialogCancelText,
                    CancelPrompt, ErrorTitle, FinishMessage, HelpMessage,
                    GuiFlags, Shortcuts (array of up to five objects with
                    DestDirType, DestDirIsAllUser, SrcFile, CmdLine, DestSubDir,
                    Desc, Name, WorkDir), IconFileName, ResHackerExeFile.
                    A field left out takes the main window's default (Display
                    true, GuiFlags 191, the six default texts, DestDirType 0,
                    the rest empty, false or 0).
  --archive FILE    the 7z archive (overrides ArchiveFile)
  --output FILE     the installer to write (overrides SfxFile)
  --icon FILE       icon file for the installer (overrides IconFileName); after
                    writing the installer the resource editor puts it in, and
                    tarvelo-cli waits for it (a failure is exit 2)
  --editor FILE     resource editor to use (overrides ResHackerExeFile; default:
                    ResHacker.exe next to tarvelo-cli, unpacked on first use;
                    where that folder cannot be written, in
                    $XDG_DATA_HOME/tarvelo/, by default ~/.local/share/tarvelo/)
  --codepage NAME   ANSI code page of the texts, e.g. GBK, 936, CP1252, UTF-8
                    (default: the locale's character set; plain ASCII locales
                    count as UTF-8). JSON texts are converted to it; file paths
                    stay in the locale's character set.
  --print-block     write the configuration block's bytes to standard output
                    and touch no file
  --quiet           show no progress
  --help            show this text
  --version         show the program's name and version

Exit codes: 0 done, 1 usage or settings error, 2 the request failed.
)";

struct Options {
  std::optional<std::string> settingsFile, archive, output, icon, editor, codepage;
  bool printBlock = false;
  bool quiet = false;
  bool help = false;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Options ParseArguments(int argc, char** argv) {
  Options o;
  struct Valued {
    const char* name;
    std::optional<std::string> Options::*member;
  };
  static const Valued kValued[] = {
      {"--settings", &Options::settingsFile}, {"--archive", &Options::archive}, {"--output", &Options::output},
      {"--icon", &Options::icon},             {"--editor", &Options::editor},   {"--codepage", &Options::codepage},
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--print-block") { o.printBlock = true; continue; }
    if (arg == "--quiet" || arg == "-q") { o.quiet = true; continue; }
    if (arg == "--help" || arg == "-h") { o.help = true; continue; }
    bool known = false;
    for (const Valued& v : kValued) {
      std::string name = v.name;
      if (arg == name) {
        if (i + 1 >= argc) throw UsageError(name + " needs a value");
        o.*v.member = argv[++i];
      } else if (arg.rfind(name + "=", 0) == 0) {
        o.*v.member = arg.substr(name.size() + 1);
      } else {
        continue;
      }
      known = true;
      break;
    }
    if (!known) throw UsageError("unknown argument " + arg + " (see --help)");
  }
  return o;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw cli::SettingsError("cannot read the settings file " + path);
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw cli::SettingsError("cannot read the settings file " + path);
  return s.str();
}

// Status texts on standard error: a bar that redraws itself on a terminal,
// one line per text otherwise.
class Progress {
  static constexpr const char* kBarFull = "##############################";
  static constexpr const char* kBarEmpty = "..............................";

 public:
  Progress(bool quiet, const CodePage& ansi, const std::string& archive)
      : quiet_(quiet), terminal_(isatty(STDERR_FILENO)), ansi_(ansi), locale_(platform::LocaleCodeSet()) {
    struct stat st;
    if (stat(archive.c_str(), &st) == 0 && S_ISREG(st.st_mode)) total_ = static_cast<unsigned long long>(st.st_size);
  }
  ~Progress() { Finish(); }

  void Show(const AnsiText& text) {
    if (quiet_) return;
    shown_ = locale_.FromUtf8Lossy(ansi_.ToUtf8(text));
    if (!terminal_)
      std::fprintf(stderr, "%s\n", shown_.c_str());
    else
      Redraw();
  }

  // Called after every archive chunk; all but the last are whole chunks.
  void Chunk() {
    ++chunks_;
    if (!quiet_ && terminal_) Redraw();
  }

  void Finish() {
    if (open_) std::fputc('\n', stderr);
    open_ = false;
  }

 private:
  void Redraw() {
    std::fputs("\r\033[K", stderr);
    if (total_ > 0 && chunks_ > 0) {
      constexpr int kWidth = 30;
      unsigned long long done = std::min<unsigned long long>(total_, chunks_ * kArchiveChunk);
      int filled = static_cast<int>(done * kWidth / total_);
      std::fprintf(stderr, "[%.*s%.*s] %3llu%% ", filled, kBarFull, kWidth - filled, kBarEmpty, done * 100 / total_);
    }
    std::fputs(shown_.c_str(), stderr);
    std::fflush(stderr);
    open_ = true;
  }

  bool quiet_;
  bool terminal_;
  bool open_ = false;
  const CodePage& ansi_;
  CodePage locale_;
  unsigned long long total_ = 0;
  unsigned long long chunks_ = 0;
  std::string shown_;
};

void Error(const std::string& message) { std::fprintf(stderr, "tarvelo-cli: %s\n", message.c_str()); }

int Run(int argc, char** argv) {
  Options o;
  InstallerSettings settings;
  try {
    o = ParseArguments(argc, argv);
    if (o.help) {
      std::fputs(kHelp, stdout);
      return kExitDone;
    }
    if (o.codepage) SetAnsiCodePage(CodePage(*o.codepage));
    const CodePage& page = AnsiCodePage();
    CodePage pathPage(platform::LocaleCodeSet());
    if (o.settingsFile) {
      try {
        settings = cli::ParseSettingsJson(ReadWholeFile(*o.settingsFile), page, pathPage);
      } catch (const cli::SettingsError& e) {
        throw cli::SettingsError(*o.settingsFile + ": " + e.what());
      }
    } else {
      settings = cli::ParseSettingsJson("{}", page, pathPage);
    }
    // Paths from the command line are file system names already.
    if (o.archive) settings.ArchiveFile = *o.archive;
    if (o.output) settings.SfxFile = *o.output;
    if (o.icon) settings.IconFileName = *o.icon;
    if (o.editor) settings.ResHackerExeFile = *o.editor;
  } catch (const std::exception& e) {
    Error(e.what());
    return kExitUsage;
  }

  if (o.printBlock) {
    std::string block = BuildConfigBlock(settings);
    std::fwrite(block.data(), 1, block.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      Error("cannot write the block to standard output");
      return kExitFailed;
    }
    return kExitDone;
  }

  if (settings.ArchiveFile.empty() || settings.SfxFile.empty()) {
    Error(settings.ArchiveFile.empty() ? "no archive given (ArchiveFile or --archive)"
                                       : "no installer path given (SfxFile or --output)");
    return kExitUsage;
  }
  // The window skips the icon step for a missing icon; a script that names
  // one wants it, so that is refused before anything is written.
  if (!settings.IconFileName.empty() && !platform::FileExists(settings.IconFileName)) {
    Error("the icon file " + settings.IconFileName + " does not exist or is not a file");
    return kExitUsage;
  }

  Progress progress(o.quiet, AnsiCodePage(), settings.ArchiveFile);
  try {
    AssembleInstaller(settings, [&](const AnsiText& t) { progress.Show(t); }, [&] { progress.Chunk(); });
  } catch (const std::exception& e) {
    progress.Finish();
    Error(e.what());
    return kExitFailed;
  }
  progress.Finish();
  if (!settings.IconFileName.empty()) {
    // Unlike the window, a script waits for the editor: it needs the finished file.
    IconStepOutcome icon;
    try {
      icon = ReplaceIconAndWait(settings, [&](const AnsiText& t) { progress.Show(t); });
    } catch (const std::exception& e) {
      icon.result = IconStepResult::EditorNotStarted;
      icon.detail = e.what();
    }
    progress.Finish();
    if (icon.result != IconStepResult::Replaced) {
      Error("the installer " + settings.SfxFile + " was written, but its icon could not be replaced: " +
            (icon.detail.empty() ? std::string("the icon file is gone") : icon.detail));
      return kExitFailed;
    }
  }
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("tarvelo-cli %s\n", TARVELO_VERSION);
    return kExitDone;
  }
  return Run(argc, argv);
}
