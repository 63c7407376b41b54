// tarvelo-cli: the create request of the main window, for scripts.

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "TarveloVersion.h"
#include "pipeline/FromDir.h"
#include "cli/Progress.h"
#include "pipeline/SettingsJson.h"
#include "pipeline/Steps.h"
#include "pipeline/VersionInfo.h"
#include "pipeline/StepWords.h"
#include "config/CodePage.h"
#include "config/ConfigBlock.h"
#include "output/IconStep.h"
#include "output/LanguageStep.h"
#include "output/Sentences.h"
#include "pipeline/Pipeline.h"
#include "pipeline/Preflight.h"
#include "platform/File.h"
#include "platform/Platform.h"

namespace {

using namespace tarvelo;

using pipeline::kExitDone;
using pipeline::kExitFailed;
using pipeline::kExitUsage;

constexpr const char* kHelpHead = R"(Usage: tarvelo-cli [OPTIONS]

Writes a self-extracting installer: the Tarvelo module, the configuration
block made from the settings, and the 7z archive, back to back.

Options:
  --settings FILE   JSON object whose keys are the settings' field names:
)";
// The settings table's field names come between the head and the build steps' fields.
constexpr const char* kHelpBuildFields = R"(                    and for the build steps below FromDir, Level and the
                    version fields ProductName, ProductVersion, FileVersion,
                    CompanyName, FileDescription, LegalCopyright,
                    OriginalFilename, SignPkcs12, SignPasswordFile and
                    TimestampUrls (array), used when --sign-pkcs12 is not
                    given, and Languages, used when --languages is not given.
)";
// After the table's defaults (pipeline::LeftOutSentence); filled into lines with it.
constexpr const char* kHelpLeftOutTexts =
    "An empty text is the module's own, in the end user's language (of those the installer carries, else "
    "English); BeginPrompt, CancelPrompt and FinishMessage exist only when set, so left out there is no question "
    "before installing and no message after. A text the file gives is kept. (The window starts from its own Chinese "
    "texts instead.)";
constexpr const char* kHelpTail = R"(  --archive FILE    the 7z archive (overrides ArchiveFile)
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
                    valid now and name code signing in its extended key usage;
                    else exit 6 saying why. With SOURCE_DATE_EPOCH the
                    signature records that time moved into the certificate's
                    validity (its start when the epoch is earlier), so it
                    repeats for a given certificate.
  --allow-test-certificate
                    sign with an expired, not yet valid or wrong-purpose
                    certificate anyway, with a warning (for tests)
  --sign-password-file FILE
                    the file holding the PKCS#12 password (needed with
                    --sign-pkcs12; a password is never taken on a command line)
  --timestamp-url URL
                    have the signature time-stamped by this RFC 3161 authority;
                    may be given more than once: tried in order until one
                    answers (exit 6 when none does, one line per authority
                    saying what it did: no answer in time, an HTTP status, a
                    refused connection; --verbose adds osslsigncode's output)
  --timestamp-timeout SECONDS
                    how long each time-stamp attempt may take (default 60)
  --codepage NAME   ANSI code page of the texts, e.g. GBK, 936, CP1252, UTF-8
                    (default: the locale's character set; plain ASCII locales
                    count as UTF-8). JSON texts are converted to it; file paths
                    stay in the locale's character set.
  --languages all|LIST
                    the installer's own texts (buttons, the path and progress
                    windows, errors, help) in these languages: all (the
                    default) or tags joined by commas, from en, zh-Hans,
                    zh-Hant, ja, ko, de, fr, es, pt-BR, ru, it, pl, tr, nl.
                    English is always in. Each user gets the language Windows
                    shows them (zh-TW, zh-HK, zh-MO: zh-Hant; pt-PT: pt-BR;
                    de-AT: de), else English. All fourteen add about 16 KiB;
                    the settings' own texts are shown as given.
  --print-block     write the configuration block's bytes to standard output
                    and touch no file
  --print-settings  write the effective settings (every field, defaults filled
                    in, the options merged) as JSON to standard output and touch
                    no file: a settings file to start from
  --quiet           show no progress (errors still show)
  --verbose         with a failed signature, show osslsigncode's own output too
  --help            show this text
  --version         show the program's name and version

Before anything is packed or written, everything the inputs can tell is
checked and every problem is reported in one run: the settings and version
files, the output's folder, the archive or the folder (its links, FIFOs and
names), the settings and block as the module's own reader will read them, the
icon as the icon step reads it, the version resource, 7zz, osslsigncode and
openssl on PATH, the certificate and its password, and the output against
every input (archive, folder, icon, settings file, version file, certificate,
password file, editor, tarvelo-cli itself), by identity, not by name. Nothing
is written when the module's own reader would refuse the archive or read a
text of the settings differently (exit code 2, naming the field, the file or
the method).

Messages and progress are English unless LC_ALL, LC_MESSAGES or LANG (the
first one set) asks for Chinese. On a terminal progress is a bar; otherwise
each step is a line and its percentage at most one more line per 5% or per 5
seconds.

The installer is always made in a temporary folder beside the output and
appears only once every step has succeeded, by one rename; on any failure or
an interruption the previous file is as it was and nothing is left beside it.

Reproducible builds: the same inputs give a byte-identical installer, from any
checkout. Set SOURCE_DATE_EPOCH (seconds since 1970) and the version
resource's file date and the signing time are taken from it instead of the
clock (the signing time moved into the certificate's validity), and the archive from a folder stores every file's and folder's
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
const std::string kHelpText =
    kHelpHead + pipeline::SettingsFieldList(kSettingsFields, 20, 80) + kHelpBuildFields +
    pipeline::FillLines(pipeline::LeftOutSentence(kSettingsFields) + " " + kHelpLeftOutTexts, 20, 80) + kHelpTail;
const char* const kHelp = kHelpText.c_str();

struct Options {
  std::optional<std::string> settingsFile, archive, output, icon, editor, codepage, languages;
  std::optional<std::string> fromDir, level, versionInfo, signPkcs12, signPasswordFile, timestampTimeout;
  std::vector<std::string> timestampUrls;  // repeatable
  bool allowEmpty = false;
  bool allowTestCertificate = false;
  bool printBlock = false;
  bool printSettings = false;
  bool quiet = false;
  bool verbose = false;
  bool help = false;
};

Language Speaking() { return pipeline::SpeakChinese() ? Language::Chinese : Language::English; }

std::string Say(const char* english, const char* chinese, std::initializer_list<std::string> args = {}) {
  return tarvelo::Say(Speaking(), english, chinese, args);
}

class UsageError : public pipeline::StepError {
 public:
  explicit UsageError(const std::string& message) : pipeline::StepError(kExitUsage, message) {}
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
      {"--timestamp-timeout", &Options::timestampTimeout}, {"--languages", &Options::languages},
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--print-block") { o.printBlock = true; continue; }
    if (arg == "--print-settings") { o.printSettings = true; continue; }
    if (arg == "--quiet" || arg == "-q") { o.quiet = true; continue; }
    if (arg == "--verbose" || arg == "-v") { o.verbose = true; continue; }
    if (arg == "--help" || arg == "-h") { o.help = true; continue; }
    if (arg == "--allow-empty") { o.allowEmpty = true; continue; }
    if (arg == "--allow-test-certificate") { o.allowTestCertificate = true; continue; }
    if (arg == "--timestamp-url" || arg.rfind("--timestamp-url=", 0) == 0) {
      if (arg.size() == 15 && i + 1 >= argc) throw UsageError(Say("%1 needs a value", "%1 需要一个值", {arg}));
      o.timestampUrls.push_back(arg.size() == 15 ? argv[++i] : arg.substr(16));
      continue;
    }
    bool known = false;
    for (const Valued& v : kValued) {
      std::string name = v.name;
      if (arg == name) {
        if (i + 1 >= argc) throw UsageError(Say("%1 needs a value", "%1 需要一个值", {name}));
        o.*v.member = argv[++i];
      } else if (arg.rfind(name + "=", 0) == 0) {
        o.*v.member = arg.substr(name.size() + 1);
      } else {
        continue;
      }
      known = true;
      break;
    }
    if (!known) throw UsageError(Say("unknown argument %1 (see --help)", "未知参数 %1（见 --help）", {arg}));
  }
  return o;
}

// A settings or version file is a small regular file: a FIFO or a device such
// as /dev/zero would block or grow without end.
constexpr std::size_t kMaxSettingsBytes = 4u << 20;

// The file's text, or nothing with the problem added to `found`.
std::optional<std::string> ReadSmallFile(const std::string& path, pipeline::Field field, const char* en,
                                         const char* zh, pipeline::Problems& found) {
  try {
    return platform::ReadWholeFile(path, kMaxSettingsBytes);
  } catch (const platform::FileError& e) {
    const platform::FileProblem& p = e.problem();
    std::string why = p.kind == platform::FileProblem::Kind::System       ? SystemWords(Speaking(), p.err)
                      : p.kind == platform::FileProblem::Kind::NotRegular
                          ? Say("not a regular file", "是%1，不是普通文件", {FileTypeWords(Speaking(), p.type)})
                          : Say("larger than 4 MiB", "超过 4 MiB");
    found.Add(kExitUsage, field, Say("%2: cannot read the %1 %2: %3", "无法读取%1 %2：%3", {Say(en, zh), path, why}));
    return std::nullopt;
  }
}

// SOURCE_DATE_EPOCH, when set: the time to stamp instead of the clock's.
std::optional<long long> SourceDateEpoch(pipeline::Problems& found) {
  const char* v = std::getenv("SOURCE_DATE_EPOCH");
  if (!v) return std::nullopt;
  std::string text = v;
  bool digits = !text.empty() && text.size() <= 12 && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) {
    found.Add(kExitUsage, pipeline::Field::Settings,
              Say("SOURCE_DATE_EPOCH must be a whole number of seconds, found \"%1\"",
                  "SOURCE_DATE_EPOCH 必须是整数秒，现在是“%1”", {text}));
    return std::nullopt;
  }
  return std::stoll(text);
}

void Error(const std::string& message) {
  static const CodePage locale(platform::LocaleCodeSet());
  std::fprintf(stderr, "tarvelo-cli: %s\n", locale.FromUtf8Lossy(message).c_str());
}

// The options and files as one request. What the files get wrong is kept
// in the request's problems, so that the pre-flight tells it with the rest;
// only options that contradict each other end the run here.
pipeline::BuildRequest ReadRequest(Options o) {
  pipeline::BuildRequest r;
  r.language = Speaking();
  r.pathPage = CodePage(platform::LocaleCodeSet());
  if (o.codepage) SetAnsiCodePage(CodePage(*o.codepage));
  const CodePage& page = AnsiCodePage();
  if (o.settingsFile) {
    r.settingsFile = *o.settingsFile;
    if (auto json = ReadSmallFile(*o.settingsFile, pipeline::Field::Settings, "settings file", "设置文件", r.found)) {
      try {
        r.settings = pipeline::ParseSettingsJson(*json, page, r.pathPage, r.pipeline);
      } catch (const pipeline::SettingsError& e) {
        r.found.Add(kExitUsage, pipeline::Field::Settings, Say("%1: %2", "设置文件 %1 有错：%2", {*o.settingsFile, e.what()}));
        r.settings = pipeline::ParseSettingsJson("{}", page, r.pathPage, r.pipeline);
      }
    }
  }
  if (!o.settingsFile) r.settings = pipeline::ParseSettingsJson("{}", page, r.pathPage, r.pipeline);
  // Paths from the command line are file system names already. An archive
  // source named there replaces the settings file's, of either kind.
  if (o.archive && o.fromDir)
    throw UsageError(Say("--from-dir and --archive cannot be used together", "--from-dir 和 --archive 不能同时使用"));
  if (o.archive) {
    r.settings.ArchiveFile = *o.archive;
    r.pipeline.FromDir.clear();
  }
  if (o.fromDir) {
    r.pipeline.FromDir = *o.fromDir;
    r.settings.ArchiveFile.clear();
  }
  if (!r.pipeline.FromDir.empty() && !r.settings.ArchiveFile.empty()) {
    r.found.Add(kExitUsage, pipeline::Field::Settings,
                Say("FromDir and ArchiveFile cannot be used together", "FromDir 和 ArchiveFile 不能同时使用"));
    r.pipeline.FromDir.clear();  // neither is checked: which one was meant is unknown
    r.settings.ArchiveFile.clear();
  }
  if (o.level) {
    const std::string& l = *o.level;
    if (l.size() != 1 || l[0] < '0' || l[0] > '9')
      throw UsageError(Say("--level must be 0 to 9, found \"%1\"", "--level 必须是 0 到 9，现在是“%1”", {l}));
    r.pipeline.Level = l[0] - '0';
  }
  if (o.output) r.settings.SfxFile = *o.output;
  if (o.icon) r.settings.IconFileName = *o.icon;
  if (o.editor) r.settings.ResHackerExeFile = *o.editor;
  if (o.languages) {
    try {
      ParseLanguages(*o.languages);
    } catch (const LanguagesError& e) {
      throw UsageError(Say("--languages: %1", "--languages：%1", {e.what()}));
    }
    r.settings.Languages = *o.languages;
  }
  if (o.versionInfo) {
    r.versionFile = *o.versionInfo;
    if (auto json = ReadSmallFile(*o.versionInfo, pipeline::Field::Version, "version file", "版本信息文件", r.found)) {
      try {
        pipeline::ParseVersionInfoJson(*json, r.pipeline.Version);
      } catch (const pipeline::SettingsError& e) {
        r.found.Add(kExitUsage, pipeline::Field::Version,
                    Say("%1: %2", "版本信息文件 %1 有错：%2", {*o.versionInfo, e.what()}));
      }
    }
  }
  // The settings file's signing fields, unless the options name a certificate.
  if (!o.signPkcs12 && !r.pipeline.SignPkcs12.empty()) {
    o.signPkcs12 = r.pipeline.SignPkcs12;
    if (!o.signPasswordFile && !r.pipeline.SignPasswordFile.empty()) o.signPasswordFile = r.pipeline.SignPasswordFile;
    if (o.timestampUrls.empty()) o.timestampUrls = r.pipeline.TimestampUrls;
  }
  if (!o.signPkcs12 && (o.signPasswordFile || !o.timestampUrls.empty() || o.timestampTimeout ||
                        o.allowTestCertificate))
    throw UsageError(Say("%1 needs --sign-pkcs12", "%1 需要 --sign-pkcs12",
                         {o.signPasswordFile          ? "--sign-password-file"
                          : !o.timestampUrls.empty()  ? "--timestamp-url"
                          : o.timestampTimeout        ? "--timestamp-timeout"
                                                      : "--allow-test-certificate"}));
  if (o.signPkcs12) {
    if (!o.signPasswordFile)
      throw UsageError(Say("--sign-pkcs12 needs --sign-password-file", "--sign-pkcs12 需要 --sign-password-file"));
    pipeline::SignRequest sign;
    sign.pkcs12 = *o.signPkcs12;
    sign.passwordFile = *o.signPasswordFile;
    sign.timestampUrls = o.timestampUrls;
    sign.allowTestCertificate = o.allowTestCertificate;
    sign.verbose = o.verbose;
    if (o.timestampTimeout) {
      const std::string& t = *o.timestampTimeout;
      if (t.empty() || t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos || std::stoi(t) == 0)
        throw UsageError(Say("--timestamp-timeout must be a whole number of seconds from 1 to 99999, found \"%1\"",
                             "--timestamp-timeout 必须是 1 到 99999 的整数秒，现在是“%1”", {t}));
      sign.timestampTimeout = std::stoi(t);
    }
    sign.description = r.pipeline.Version.ProductName;
    r.sign = sign;
  }
  r.allowEmpty = o.allowEmpty;
  // Only the steps that stamp times read it.
  if (r.Packs() || r.pipeline.Version.Any() || r.sign) r.epoch = SourceDateEpoch(r.found);
  return r;
}

// What --print-settings and --print-block write goes out whole, or the run fails.
void WriteOut(const std::string& bytes, const char* what) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw pipeline::StepError(kExitFailed, Say("cannot write %1 to standard output", "无法把%1写到标准输出",
                                          {std::string(what)}));
}

int PrintHelp() {
  std::fputs(kHelp, stdout);
  return kExitDone;
}

// For the two printing options a problem of the files ends the run at once.
void RefuseFound(const pipeline::BuildRequest& request) {
  if (!request.found.Empty()) throw pipeline::StepError(request.found.ExitCode(), request.found.List().front().message);
}

int PrintSettings(const pipeline::BuildRequest& request) {
  RefuseFound(request);
  std::string json;
  try {
    json = pipeline::SettingsToJson(request.settings, request.pipeline, AnsiCodePage(), CodePage(platform::LocaleCodeSet()));
  } catch (const std::exception& e) {
    throw UsageError(Say("cannot print the settings: %1", "无法输出设置：%1", {e.what()}));
  }
  WriteOut(json, "the settings");
  return kExitDone;
}

int PrintBlock(const pipeline::BuildRequest& request) {
  RefuseFound(request);
  WriteOut(BuildConfigBlock(request.settings), "the block");
  return kExitDone;
}

// Runs `step`; a failure that carries no exit code of its own (an unknown
// code page) is a usage error.
template <typename Step>
auto AsUsage(Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const pipeline::StepError&) {
    throw;
  } catch (const std::exception& e) {
    throw UsageError(e.what());
  }
}

pipeline::Say WordOf(pipeline::Stage stage) {
  switch (stage) {
    case pipeline::Stage::Packing: return pipeline::Say::Packing;
    case pipeline::Stage::Writing: return pipeline::Say::Writing;
    case pipeline::Stage::PuttingIcon: return pipeline::Say::PuttingIcon;
    case pipeline::Stage::PuttingVersion: return pipeline::Say::PuttingVersion;
    case pipeline::Stage::Signing: break;
  }
  return pipeline::Say::Signing;
}

// The request, its pre-flight, the pipeline. Below them is the one place a
// failure becomes its messages and the exit code (the table in --help);
// what the steps hold, the progress line and the staging folder, is gone
// before the message shows.
int Run(int argc, char** argv) {
  try {
    const Options o = ParseArguments(argc, argv);
    if (o.help) return PrintHelp();
    pipeline::BuildRequest request = AsUsage([&] { return ReadRequest(o); });
    if (o.printSettings) return PrintSettings(request);
    if (o.printBlock) return PrintBlock(request);
    pipeline::PreflightResult checked = pipeline::Preflight(request);
    for (const std::string& w : checked.warnings) Error(Say("warning: %1", "警告：%1", {w}));
    if (!checked.problems.Empty()) {
      for (const pipeline::Problem& p : checked.problems.List()) Error(p.message);
      return checked.problems.ExitCode();
    }
    cli::Progress progress(o.quiet);
    pipeline::PipelineView view;
    view.step = [&](pipeline::Stage stage, const std::string& detail) { progress.Step(pipeline::Word(WordOf(stage)), detail); };
    view.percent = [&](int percent) { progress.Percent(percent); };
    view.stepDone = [&] { progress.Finish(); };
    pipeline::RunPipeline(request, checked, view);
    return kExitDone;
  } catch (const pipeline::StepError& e) {
    Error(e.what());
    return e.exitCode();
  } catch (const std::exception& e) {
    Error(e.what());
    return kExitFailed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit makes a write fail (EFBIG), as a full disk does, instead of ending us with the staging folder left.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("tarvelo-cli %s\n", TARVELO_VERSION);
    return kExitDone;
  }
  return Run(argc, argv);
}
