// tarvelo-cli: the create request of the main window, for scripts.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "TarveloVersion.h"
#include "cli/Build.h"
#include "cli/FromDir.h"
#include "cli/Preflight.h"
#include "cli/SettingsJson.h"
#include "cli/Signing.h"
#include "cli/Steps.h"
#include "cli/VersionInfo.h"
#include "config/CodePage.h"
#include "config/ConfigBlock.h"
#include "output/IconStep.h"
#include "output/FileIo.h"
#include "platform/File.h"
#include "platform/Platform.h"

namespace {

using namespace tarvelo;

using cli::kExitDone;
using cli::kExitFailed;
using cli::kExitUsage;

constexpr const char* kHelpHead = R"(Usage: tarvelo-cli [OPTIONS]

Writes a self-extracting installer: the Tarvelo module, the configuration
block made from the settings, and the 7z archive, back to back.

Options:
  --settings FILE   JSON object whose keys are the settings' field names:
)";
// The field names come from the settings' table, between the two parts.
constexpr const char* kHelpTail = R"(                    and for the build steps below FromDir, Level and the
                    version fields ProductName, ProductVersion, FileVersion,
                    CompanyName, FileDescription, LegalCopyright,
                    OriginalFilename.
                    A field left out is empty, false or 0, except Display
                    (true), GuiFlags (191) and Level (5). An empty text is the
                    module's own, in the end user's language (Chinese on a
                    Chinese Windows, English elsewhere); BeginPrompt,
                    CancelPrompt and FinishMessage exist only when set, so
                    left out there is no question before installing and no
                    message after. A text the file gives is kept. (The window
                    starts from its own Chinese texts instead.)
  --archive FILE    the 7z archive (overrides ArchiveFile)
  --from-dir DIR    pack the contents of DIR into the archive instead (overrides
                    FromDir; not together with an archive): Debian's 7zz,
                    solid LZMA2 with the filters 7zz picks by content, names
                    relative to DIR, modification times and attributes kept,
                    files in a fixed order; the archive is a temporary file
                    beside the output, removed afterwards. The folder is
                    scanned first and packed only as scanned: a symbolic link
                    to a file inside DIR is packed as the file it names; each
                    folder is packed once, under its own name, so a link to a
                    folder is refused, naming the folder it reaches; a link
                    that leads outside DIR (an absolute one, or one that
                    climbs above DIR), a link loop or a link to nothing, a
                    FIFO, device or socket, a file that cannot be
                    read, and a name with '\', a control character or bytes
                    that are not UTF-8 are refused (exit 2), every such path
                    listed, and nothing is written. So is every name the
                    installer would refuse (reserved names such as aux.txt,
                    ':', '?', '*', '<', '>', '|', '"', a trailing dot or
                    blank, two names Windows sees as one because they differ
                    only in case): the first 50 are listed with a count of
                    the rest, before any packing. An empty DIR is refused
                    (exit 2) unless --allow-empty. 7zz runs with as many
                    threads as the machine has; its LZMA2 chunk size is fixed
                    by level, so the bytes do not depend on the thread count.
  --allow-empty     make an installer of an empty folder
  --level N         7zz's compression level for --from-dir, 0 (store) to 9
                    (overrides Level; default 5)
  --output FILE     the installer to write (overrides SfxFile)
  --icon FILE       icon file for the installer (overrides IconFileName); after
                    writing the installer the resource editor puts it in, and
                    tarvelo-cli waits for it (a failure is exit 2)
  --editor FILE     resource editor to use (overrides ResHackerExeFile). By
                    default the first of: ResHacker.exe beside tarvelo-cli;
                    ../lib/tarvelo/ResHacker.exe from its folder (where the
                    package installs it); the carried one unpacked beside
                    tarvelo-cli when that folder may be written and is neither
                    on PATH nor an installed bin/; else unpacked into
                    $XDG_DATA_HOME/tarvelo/ (by default
                    ~/.local/share/tarvelo/).
                    Nothing is ever written into a folder on PATH or into
                    the installation.
  --version-info FILE
                    JSON object with the version fields (they override those
                    of --settings). Any version field given puts a
                    VS_VERSION_INFO resource into the installer in place of the
                    module's own: ProductVersion and FileVersion must be 1 to 4
                    numbers 0-65535 joined by dots (a missing one takes the
                    other's); the texts go into a language neutral, Unicode
                    string table. The resource editor (see --editor) puts it in.
                    A version field needs ProductVersion or FileVersion (else
                    exit 1). The whole resource holds at most 65,535 bytes:
                    about 32,000 UTF-16 characters of texts in all (exit 5).
  --sign-pkcs12 FILE
                    sign the finished installer with this certificate and key
                    (PKCS#12), with Debian's osslsigncode, as the last step.
                    Checked before anything is packed (with openssl): the
                    password must open the file, and the certificate must be
                    valid at the signing time (SOURCE_DATE_EPOCH when set, else
                    now) and name code signing in its extended key usage;
                    else exit 6 saying why.
  --allow-test-certificate
                    sign with an expired, not yet valid or wrong-purpose
                    certificate anyway, with a warning (for tests)
  --sign-password-file FILE
                    the file holding the PKCS#12 password (needed with
                    --sign-pkcs12; a password is never taken on a command line)
  --timestamp-url URL
                    have the signature time-stamped by this RFC 3161 authority;
                    may be given more than once: tried in order until one
                    answers (exit 6 naming each one tried and why, when none
                    does)
  --timestamp-timeout SECONDS
                    how long each time-stamp attempt may take (default 60)
  --codepage NAME   ANSI code page of the texts, e.g. GBK, 936, CP1252, UTF-8
                    (default: the locale's character set; plain ASCII locales
                    count as UTF-8). JSON texts are converted to it; file paths
                    stay in the locale's character set.
  --print-block     write the configuration block's bytes to standard output
                    and touch no file
  --print-settings  write the effective settings (every field, defaults filled
                    in, the options merged) as JSON to standard output and touch
                    no file: a settings file to start from
  --quiet           show no progress (errors still show)
  --help            show this text
  --version         show the program's name and version

Before anything is packed or written, everything the inputs can tell is
checked and every problem is reported in one run: the output's folder, the
folder's names, the settings and block as the module's own reader will read
them, the version resource, 7zz and osslsigncode on PATH, the certificate and
its password. Nothing is written when the module's own reader would refuse the
archive or read a text of the settings differently (exit code 2, naming the
field, the file or the method).

Messages and progress are English unless LC_ALL, LC_MESSAGES or LANG (the
first one set) asks for Chinese. On a terminal progress is a bar; otherwise
each step is a line and its percentage at most one more line per 5% or per 5
seconds.

With --from-dir, --version-info (or a version field) or --sign-pkcs12 the
installer is made in a temporary folder beside the output and appears only
once every step has succeeded, by a rename; on any failure nothing is written.

Reproducible builds: the same inputs give a byte-identical installer, from any
checkout. Set SOURCE_DATE_EPOCH (seconds since 1970) and the version
resource's file date and the signing time are taken from it instead of the
clock, and the archive from a folder stores every file's and folder's
modification time that is later than SOURCE_DATE_EPOCH as SOURCE_DATE_EPOCH
(earlier times are kept; no creation or access times are stored). Whatever the
umask, the permissions stored are 0644 or 0444 for files and 0755 or 0555 for
folders, read-only following the owner's write bit alone: Windows reads
read-only from them and nothing else. A time-stamped signature
(--timestamp-url) can never be reproduced: the authority adds its own time.

Input files (--icon, --sign-pkcs12, --sign-password-file, the settings and
version files) must be regular files; a FIFO or device is refused at once.
Helper programs are looked up on the absolute entries of PATH only.

Exit codes (when several problems are found at once, the first one's):
  0  done
  1  usage or settings error: an unknown option, a settings or version file
     that does not parse, a version number that does not parse, version fields
     without a version number, a missing certificate or password file, a NUL
     in a text, SOURCE_DATE_EPOCH that is not a number
  2  the request failed: a missing archive or folder, a missing output folder,
     a folder that holds what cannot be packed or installed or nothing, an
     input file that is not a regular file, a block or archive the module
     would refuse, the installer could not be written, the icon could not be
     replaced, the editor could not be unpacked
  3  a program a step needs is not installed (7zz: package 7zip;
     osslsigncode; openssl)
  4  7zz could not pack the folder
  5  the version information could not be made or put in
  6  signing: the password does not open the certificate file, the
     certificate is expired, not yet valid or not for code signing, no
     time-stamp authority answered in time, or osslsigncode failed
)";
const std::string kHelpText = kHelpHead + cli::SettingsFieldList(kSettingsFields, 20, 80) + kHelpTail;
const char* const kHelp = kHelpText.c_str();

struct Options {
  std::optional<std::string> settingsFile, archive, output, icon, editor, codepage;
  std::optional<std::string> fromDir, level, versionInfo, signPkcs12, signPasswordFile, timestampTimeout;
  std::vector<std::string> timestampUrls;  // repeatable
  bool allowEmpty = false;
  bool allowTestCertificate = false;
  bool printBlock = false;
  bool printSettings = false;
  bool quiet = false;
  bool help = false;
};

class UsageError : public cli::StepError {
 public:
  explicit UsageError(const std::string& message) : cli::StepError(kExitUsage, message) {}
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
      {"--from-dir", &Options::fromDir},      {"--level", &Options::level},     {"--version-info", &Options::versionInfo},
      {"--sign-pkcs12", &Options::signPkcs12}, {"--sign-password-file", &Options::signPasswordFile},
      {"--timestamp-timeout", &Options::timestampTimeout},
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--print-block") { o.printBlock = true; continue; }
    if (arg == "--print-settings") { o.printSettings = true; continue; }
    if (arg == "--quiet" || arg == "-q") { o.quiet = true; continue; }
    if (arg == "--help" || arg == "-h") { o.help = true; continue; }
    if (arg == "--allow-empty") { o.allowEmpty = true; continue; }
    if (arg == "--allow-test-certificate") { o.allowTestCertificate = true; continue; }
    if (arg == "--timestamp-url" || arg.rfind("--timestamp-url=", 0) == 0) {
      if (arg.size() == 15 && i + 1 >= argc) throw UsageError("--timestamp-url needs a value");
      o.timestampUrls.push_back(arg.size() == 15 ? argv[++i] : arg.substr(16));
      continue;
    }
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

// A settings or version file is a small regular file: a FIFO or a device such
// as /dev/zero would block or grow without end.
constexpr std::size_t kMaxSettingsBytes = 4u << 20;

std::string ReadWholeFile(const std::string& path, const char* what = "the settings file") {
  try {
    return platform::ReadWholeFile(path, kMaxSettingsBytes);
  } catch (const platform::FileError& e) {
    throw cli::SettingsError(std::string("cannot read ") + what + " " + path + ": " + e.reason());
  }
}

// SOURCE_DATE_EPOCH, when set: the time to stamp instead of the clock's.
std::optional<long long> SourceDateEpoch() {
  const char* v = std::getenv("SOURCE_DATE_EPOCH");
  if (!v) return std::nullopt;
  std::string text = v;
  bool digits = !text.empty() && text.size() <= 12 && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) throw UsageError("SOURCE_DATE_EPOCH must be a whole number of seconds, found \"" + text + "\"");
  return std::stoll(text);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when `path` (an output file) would lie inside `folder`: 7zz would pack
// our own temporary files and the previous installer.
bool LiesInside(const std::string& path, const std::string& folder) {
  char* p = realpath(platform::FolderOf(path).c_str(), nullptr);
  char* f = realpath(folder.c_str(), nullptr);
  bool inside = false;
  if (p && f) {
    std::string ps = p, fs = f;
    inside = ps == fs || fs == "/" || ps.rfind(fs + "/", 0) == 0;
  }
  std::free(p);
  std::free(f);
  return inside;
}

void Error(const std::string& message) { std::fprintf(stderr, "tarvelo-cli: %s\n", message.c_str()); }

cli::Request ReadRequest(const Options& o) {
  cli::Request r;
  if (o.codepage) SetAnsiCodePage(CodePage(*o.codepage));
  const CodePage& page = AnsiCodePage();
  CodePage pathPage(platform::LocaleCodeSet());
  try {
    r.settings = cli::ParseSettingsJson(o.settingsFile ? ReadWholeFile(*o.settingsFile) : std::string("{}"), page,
                                        pathPage, r.pipeline);
  } catch (const cli::SettingsError& e) {
    if (!o.settingsFile) throw;
    throw cli::SettingsError(*o.settingsFile + ": " + e.what());
  }
  // Paths from the command line are file system names already. An archive
  // source named there replaces the settings file's, of either kind.
  if (o.archive && o.fromDir) throw UsageError("--from-dir and --archive cannot be used together");
  if (o.archive) {
    r.settings.ArchiveFile = *o.archive;
    r.pipeline.FromDir.clear();
  }
  if (o.fromDir) {
    r.pipeline.FromDir = *o.fromDir;
    r.settings.ArchiveFile.clear();
  }
  if (!r.pipeline.FromDir.empty() && !r.settings.ArchiveFile.empty())
    throw UsageError("FromDir and ArchiveFile cannot be used together");
  if (o.level) {
    const std::string& l = *o.level;
    if (l.size() != 1 || l[0] < '0' || l[0] > '9') throw UsageError("--level must be 0 to 9, found \"" + l + "\"");
    r.pipeline.Level = l[0] - '0';
  }
  if (o.output) r.settings.SfxFile = *o.output;
  if (o.icon) r.settings.IconFileName = *o.icon;
  if (o.editor) r.settings.ResHackerExeFile = *o.editor;
  if (o.versionInfo) {
    try {
      cli::ParseVersionInfoJson(ReadWholeFile(*o.versionInfo, "the version file"), r.pipeline.Version);
    } catch (const cli::SettingsError& e) {
      throw cli::SettingsError(*o.versionInfo + ": " + e.what());
    }
  }
  if (!o.signPkcs12 && (o.signPasswordFile || !o.timestampUrls.empty() || o.timestampTimeout ||
                        o.allowTestCertificate))
    throw UsageError(std::string(o.signPasswordFile        ? "--sign-password-file"
                                 : !o.timestampUrls.empty() ? "--timestamp-url"
                                 : o.timestampTimeout       ? "--timestamp-timeout"
                                                            : "--allow-test-certificate") +
                     " needs --sign-pkcs12");
  if (o.signPkcs12) {
    if (!o.signPasswordFile) throw UsageError("--sign-pkcs12 needs --sign-password-file");
    cli::SignRequest sign;
    sign.pkcs12 = *o.signPkcs12;
    sign.passwordFile = *o.signPasswordFile;
    sign.timestampUrls = o.timestampUrls;
    sign.allowTestCertificate = o.allowTestCertificate;
    if (o.timestampTimeout) {
      const std::string& t = *o.timestampTimeout;
      if (t.empty() || t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos || std::stoi(t) == 0)
        throw UsageError("--timestamp-timeout must be a whole number of seconds from 1 to 99999, found \"" + t + "\"");
      sign.timestampTimeout = std::stoi(t);
    }
    sign.description = r.pipeline.Version.ProductName;
    r.sign = sign;
  }
  // Only the build steps stamp times; the window's request never reads it.
  if (r.Staged()) r.epoch = SourceDateEpoch();
  return r;
}

// The checks of a staged request that need the file system.
void CheckStagedRequest(const cli::Request& r) {
  const cli::VersionFields& v = r.pipeline.Version;
  if (v.Any() && v.ProductVersion.empty() && v.FileVersion.empty())
    throw UsageError("field ProductVersion (or FileVersion) is missing: a version field needs the version numbers, "
                     "or the installer's properties would show 0.0.0.0");
  const std::string& dir = r.pipeline.FromDir;
  if (!dir.empty() && IsFolder(dir) && LiesInside(r.settings.SfxFile, dir))
    throw UsageError("the installer " + r.settings.SfxFile + " would lie inside the folder " + dir + " it packs");
  if (r.sign) {
    if (!platform::FileExists(r.sign->pkcs12))
      throw UsageError("the certificate file " + r.sign->pkcs12 + " does not exist or is not a file");
    if (!platform::FileExists(r.sign->passwordFile))
      throw UsageError("the password file " + r.sign->passwordFile + " does not exist or is not a file");
  }
}

// The files the helpers will read, each opened once here without waiting: a
// FIFO or a device in their place fails now instead of hanging a helper.
void CheckInputFiles(const cli::Request& r) {
  std::vector<std::string> files = {r.settings.IconFileName};
  if (r.sign) files.insert(files.end(), {r.sign->pkcs12, r.sign->passwordFile});
  for (const std::string& f : files)
    if (!f.empty()) File::OpenRegularForReading(f);
}

// What the request alone can refuse, before the pre-flight.
void CheckRequest(const cli::Request& r) {
  const InstallerSettings& settings = r.settings;
  if ((settings.ArchiveFile.empty() && r.pipeline.FromDir.empty()) || settings.SfxFile.empty())
    throw UsageError(settings.SfxFile.empty() ? "no installer path given (SfxFile or --output)"
                                              : "no archive given (ArchiveFile, --archive, FromDir or --from-dir)");
  // The window skips the icon step for a missing icon; a script that names
  // one wants it, so that is refused before anything is written.
  if (!settings.IconFileName.empty() && !platform::FileExists(settings.IconFileName))
    throw UsageError("the icon file " + settings.IconFileName + " does not exist or is not a file");
  if (r.Staged()) CheckStagedRequest(r);
  CheckInputFiles(r);
  if (r.Staged() && SameExistingFile(settings.SfxFile, settings.ArchiveFile))
    throw cli::StepError(kExitFailed, "refusing to write the installer over its own archive " + settings.ArchiveFile);
}

// Every problem of the pre-flight, each reported.
struct PreflightRefusal : std::exception {
  explicit PreflightRefusal(cli::Problems p) : problems(std::move(p)) {}
  const char* what() const noexcept override { return "the pre-flight found problems"; }
  cli::Problems problems;
};

// Everything the inputs can tell, all reported at once, before any packing.
// The folder, opened and scanned, is kept for the packing.
std::optional<cli::ScannedFolder> RunPreflight(const cli::Request& r, bool allowEmpty) {
  std::optional<cli::ScannedFolder> scanned;
  cli::PreflightRequest check{r.settings.SfxFile, r.pipeline.FromDir, allowEmpty, r.pipeline.Version,
                              r.epoch,            r.sign,             &r.settings};
  cli::Problems problems = cli::Preflight(check, scanned);
  if (!problems.Empty()) throw PreflightRefusal(std::move(problems));
  return scanned;
}

// The editor is unpacked now if it must be, so an unwritable data folder shows before the packing.
void FindEditor(cli::Request& r) {
  if (!r.settings.IconFileName.empty() || r.pipeline.Version.Any()) r.settings.ResHackerExeFile = EditorFor(r.settings);
}

// What --print-settings and --print-block write goes out whole, or the run fails.
void WriteOut(const std::string& bytes, const char* what) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw cli::StepError(kExitFailed, std::string("cannot write ") + what + " to standard output");
}

int PrintHelp() {
  std::fputs(kHelp, stdout);
  return kExitDone;
}

int PrintSettings(const cli::Request& request) {
  const InstallerSettings& settings = request.settings;
  std::string json;
  try {
    json = cli::SettingsToJson(settings, request.pipeline, AnsiCodePage(), CodePage(platform::LocaleCodeSet()));
  } catch (const std::exception& e) {
    throw UsageError(std::string("cannot print the settings: ") + e.what());
  }
  WriteOut(json, "the settings");
  return kExitDone;
}

int PrintBlock(const cli::Request& request) {
  WriteOut(BuildConfigBlock(request.settings), "the block");
  return kExitDone;
}

// Runs `step`; a failure that carries no exit code of its own (a settings
// file that does not parse, an unknown code page) is a usage error.
template <typename Step>
auto AsUsage(Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const cli::StepError&) {
    throw;
  } catch (const std::exception& e) {
    throw UsageError(e.what());
  }
}

// The steps in order. Below them is the one place a failure becomes its
// messages and the exit code (the table in --help); what the steps hold, the
// progress line and the staging folder, is gone before the message shows.
int Run(int argc, char** argv) {
  try {
    const Options o = ParseArguments(argc, argv);
    if (o.help) return PrintHelp();
    cli::Request request = AsUsage([&] { return ReadRequest(o); });
    if (o.printSettings) return PrintSettings(request);
    if (o.printBlock) return PrintBlock(request);
    CheckRequest(request);
    const std::optional<cli::ScannedFolder> scanned = RunPreflight(request, o.allowEmpty);
    FindEditor(request);
    cli::Build build(request, o.quiet);
    build.Stage();
    build.Pack(scanned);
    build.CheckInstaller();
    build.Assemble();
    build.PutIcon();
    if (!request.Staged()) return kExitDone;
    build.PutVersion();
    build.Sign();
    build.Publish();
    return kExitDone;
  } catch (const cli::StepError& e) {
    Error(e.what());
    return e.exitCode();
  } catch (const PreflightRefusal& refusal) {
    for (const cli::Problem& p : refusal.problems.List()) Error(p.message);
    return refusal.problems.ExitCode();
  } catch (const std::exception& e) {
    Error(e.what());
    return kExitFailed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("tarvelo-cli %s\n", TARVELO_VERSION);
    return kExitDone;
  }
  return Run(argc, argv);
}
