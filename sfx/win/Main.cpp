// The installer's entry point: switches, the block and the archive behind
// this program's own image, the questions, the extraction, then shortcuts,
// programs, the finish message and the clean-up.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "Actions.h"
#include "WindowsAndSfxCore.h"
#include "Elevation.h"
#include "Folders.h"
#include "Log.h"
#include "Switches.h"
#include "Texts.h"
#include "Ui.h"
#include "Win32Io.h"
#include "WinUtil.h"

namespace sfx {
namespace {

using Switches = sfxcore::BasicSwitches<wchar_t>;
using namespace sfxcore;  // the exit codes

// For running out of memory anywhere: no allocation may be needed to say so.
bool g_silent = false;
const Ui* g_ui = nullptr;

// DLLs are loaded from System32 only, never from the installer's folder (a
// Downloads folder may hold planted ones). Looked up by name: Windows 7
// without its update lacks the call, and then the current folder at least goes.
void RestrictDllSearch() {
  typedef BOOL(WINAPI * SetDirsFn)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto set = kernel ? reinterpret_cast<SetDirsFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
                    : nullptr;
  if (set) set(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
}

int ShowHelp(const Ui& ui, const Switches& sw, const sfxcore::Config& config) {
  if (!ui.silent()) {
    ui.ApplyLook();
    std::wstring help = text::Or(config.helpText, text::kHelp);
    if (sw.bad) {
      const bool missingDir = StartsWith(sw.badText, L"-o");
      std::wstring what = text::Get(missingDir ? text::kMissingDir : text::kBadSwitch);
      if (!missingDir) what += sw.badText;
      what += L"\n\n";
      what += help;
      ui.Error(what);
    } else {
      ui.Info(help);
    }
  }
  return sw.bad ? kDamaged : kInstalled;
}

// Shows what the core reported; its exit code.
int Report(const Ui& ui, const sfxcore::Result& result) {
  ui.Error(text::Describe(result));
  return result.exitCode();
}

}  // namespace

[[noreturn]] void OutOfMemory() {
  static bool once = false;
  if (!once && !g_silent) {
    once = true;  // a box that itself runs out of memory ends here the second time
    wchar_t words[128];
    text::DescribeInto(Problem::OutOfMemory, words, 128);
    MessageBoxW(nullptr, words, g_ui ? g_ui->errorTitle() : nullptr, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
  ExitProcess(kDamaged);
}

namespace {

Switches ReadSwitches() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  Switches sw = argv && argc > 1 ? sfxcore::ParseSwitches<wchar_t>(argc - 1, argv + 1) : Switches();
  if (argv) LocalFree(argv);
  return sw;
}

struct Target {
  std::wstring dir;
  bool temporary = false;  // a folder of our own, removed at the end
  // A folder the user named before anything was asked (-o) or in the path
  // dialog is trusted as chosen, a link there followed. Any other (the
  // block's, the temporary folder, a restart's hand-over, which may have
  // been swapped while the prompt was up) is walked from its volume's root.
  bool chosen = false;
  TemporaryFolder folder;
  // Held from the opening (the temporary folder: from its creation) to the
  // clean-up.
  Win32Output out;

  // The temporary folder goes by handle, once the output lets it go.
  void Remove() {
    if (!temporary || !out.Root()) return;
    folder.Empty(out.Root());
    out.Close();
    folder.RemoveEmpty();
  }
};

// A link on the way to a folder the installer chose: exit 3, naming it.
int RefuseLink(const Ui& ui, const std::wstring& link) {
  ui.Error(text::Get(text::kLinkOnTheWay) + link);
  return kWriteFailed;
}

// The folder given with -o, else the block's (which the user may change
// when it says so), else a temporary folder of our own, made and held here.
// 0 or the exit code.
int ChooseTarget(const Ui& ui, const Switches& sw, const sfxcore::Config& config, const std::wstring& selfFolder,
                 bool ask, Target* target) {
  std::wstring& dir = target->dir;
  target->chosen = sw.hasOutput && !sw.handedOver;
  if (sw.hasOutput) {
    dir = FullPath(sw.output, std::wstring());  // relative to the current folder
  } else if (!config.installPath.empty()) {
    dir = FullPath(Expand(config.installPath, nullptr), selfFolder);
  } else {
    target->temporary = true;
  }
  if (ask && !config.installPath.empty() && (config.guiFlags & sfxcore::kGuiFlagPathDialog)) {
    std::wstring picked = dir;
    if (!ui.AskPath(&picked)) return kCancelled;
    dir = FullPath(picked, selfFolder);
    target->chosen = true;
  }
  if (target->temporary) {
    std::wstring link;
    const DWORD error = target->folder.Make(&link);
    if (error == ERROR_CANT_ACCESS_FILE) return RefuseLink(ui, link);
    if (error) {
      ui.Error(WithSystemMessage(text::Get(text::kCannotMakeTemp), error));
      return kWriteFailed;
    }
    dir = target->folder.path;
    target->out.Adopt(target->folder.folder);
  }
  return 0;
}

// Every command is checked before the first file is written: a careful
// author would rather have nothing installed than half an installation
// whose later steps cannot run. 0 or the exit code.
int CheckCommands(const Ui& ui, const sfxcore::Config& config, const Target& target) {
  ActionError refused = CheckShortcuts(config, target.dir);
  if (!refused.exitCode) refused = CheckPrograms(config, target.dir);
  if (refused.exitCode) ui.Error(refused.message);
  return refused.exitCode;
}

// Opens the target (made where missing) and extracts into it: *result. False
// when the run ends here instead, with *exitCode: the target cannot be
// written, or a restart with administrator rights did the work.
bool ExtractInto(const Ui& ui, sfxcore::Archive& archive, Target& target, const std::wstring& self,
                 const Switches& sw, sfxcore::Result* result, int* exitCode) {
  Win32Output& out = target.out;
  std::wstring link;
  DWORD error = 0;
  if (!target.temporary) error = target.chosen ? out.OpenChosen(target.dir) : out.OpenWalked(target.dir, &link);
  if (error == ERROR_CANT_ACCESS_FILE) {
    *exitCode = RefuseLink(ui, link);
    return false;
  }
  if (!error && !target.temporary) error = out.Probe();
  // Access denied here, before anything is written: once more with administrator rights.
  if (error && !target.temporary && RestartElevated(self, target.dir, sw, error, exitCode)) return false;
  if (error) {
    ui.Error(WithSystemMessage(text::Describe(Problem::CannotCreateFolder, target.dir), error));
    *exitCode = kWriteFailed;
    return false;
  }
  *result = ui.Extract(archive, out);
  out.LetGoBelowRoot();
  return true;
}

// The shortcuts, the programs and the finish message, once the files are in
// place. The last program's exit code, or the error's (then *failed).
int Finish(const Ui& ui, const sfxcore::Config& config, const std::wstring& installDir, bool* failed) {
  // Shell links and ShellExecuteEx want COM on this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ActionError e = MakeShortcuts(config, installDir);
  DWORD last = 0;
  if (!e.exitCode) e = RunPrograms(config, installDir, &last);
  if (e.exitCode) {
    ui.Error(e.message);
    *failed = true;
    return e.exitCode;
  }
  if (!config.finishMessage.empty()) ui.Info(Widen(config.finishMessage));
  return static_cast<int>(last);
}

int Run() {
  RestrictDllSearch();
  const Switches sw = ReadSwitches();
  g_silent = sw.silent;

  std::wstring self = ModulePath();
  Win32Input input;
  bool opened = !self.empty() && input.Open(self);
  DWORD openError = GetLastError();
  sfxcore::Located located;
  sfxcore::Result result = opened ? sfxcore::LocateArchive(input, &located) : sfxcore::Result();
  // Initialised, not assigned: assigning a Config costs code for each of its members.
  const sfxcore::Config config =
      result.ok() && located.hasBlock ? sfxcore::ParseConfig(located.block) : sfxcore::Config();
  Ui ui(config, sw.silent);
  g_ui = &ui;
  if (sw.help || sw.bad) return ShowHelp(ui, sw, config);
  if (!opened) {
    ui.Error(WithSystemMessage(text::Describe(Problem::CannotReadInstaller, self), openError));
    return kDamaged;
  }
  if (!result.ok()) return Report(ui, result);
  // Every header, name and method is checked before anything is asked or written.
  sfxcore::Archive archive;
  result = archive.Open(input, located.archiveOffset);
  if (!result.ok()) return Report(ui, result);

  if (!ui.silent()) ui.ApplyLook();
  // A restart with the rights asks nothing: the first run did.
  const bool ask = !ui.silent() && !sw.handedOver;
  if (ask && !config.beginPrompt.empty() && !ui.YesNo(Widen(config.beginPrompt))) return kCancelled;

  Target target;
  int exitCode = ChooseTarget(ui, sw, config, ParentOf(self), ask, &target);
  if (!exitCode) exitCode = CheckCommands(ui, config, target);
  if (exitCode || !ExtractInto(ui, archive, target, self, sw, &result, &exitCode)) {
    target.Remove();
    return exitCode;
  }
  bool failed = !result.ok();
  if (failed) {
    if (result.problem != Problem::Cancelled) ui.Error(text::Describe(result));
    exitCode = result.exitCode();
  } else {
    exitCode = Finish(ui, config, target.dir, &failed);
  }
  target.Remove();
  target.out.Close();
  // Only once this run lets go of its own file can it be deleted.
  input.Close();
  if (!failed && config.selfDelete) ScheduleSelfDelete(self);
  return exitCode;
}

}  // namespace
}  // namespace sfx

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  sfx::text::Unpack();  // first: every message, even the out-of-memory box, takes its words from there
  const int exitCode = sfx::Run();
  sfx::LogLine(L"exit code ", static_cast<unsigned long>(exitCode));
  return exitCode;
}
