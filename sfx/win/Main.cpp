// The installer's entry point: switches, the block and the archive behind
// this program's own image, the questions, the extraction, then shortcuts,
// programs, the finish message and the clean-up.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "Actions.h"
#include "WindowsAndSfxCore.h"
#include "Elevation.h"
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
  // A link as the target is followed only where the user named the folder
  // before anything was asked; a restart's folder is checked anew, since
  // the one handed over may have been swapped while the prompt was up.
  bool chosen = false;
};

// The folder given with -o, else the block's (which the user may change
// when it says so), else a temporary folder of our own. 0 or the exit code.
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
    dir = MakeTemporaryFolder();
    if (dir.empty()) {
      const DWORD error = GetLastError();
      ui.Error(WithSystemMessage(text::Get(text::kCannotMakeTemp), error));
      return kWriteFailed;
    }
  }
  return 0;
}

// Every command is checked before the first file is written: a careful
// author would rather have nothing installed than half an installation
// whose later steps cannot run. 0 or the exit code.
int CheckCommands(const Ui& ui, const sfxcore::Config& config, const Target& target) {
  ActionError refused = CheckShortcuts(config, target.dir);
  if (!refused.exitCode) refused = CheckPrograms(config, target.dir);
  if (refused.exitCode) {
    if (target.temporary) RemoveTree(LongPath(target.dir));
    ui.Error(refused.message);
  }
  return refused.exitCode;
}

// Opens the target (made where missing) and extracts into it: *result. False
// when the run ends here instead, with *exitCode: the target cannot be
// written, or a restart with administrator rights did the work.
bool ExtractInto(const Ui& ui, sfxcore::Archive& archive, const Target& target, const std::wstring& self,
                 const Switches& sw, sfxcore::Result* result, int* exitCode) {
  // Held from here until the files are written; the folders are then let go
  // (a program run afterwards may move them, the temporary one is removed).
  Win32Output out;
  DWORD error = target.temporary || MakeFolderTree(target.dir) ? 0 : GetLastError();
  if (!error) error = out.Open(target.dir, target.chosen);
  if (!error && !target.temporary) error = out.Probe();
  // Access denied here, before anything is written: once more with administrator rights.
  if (error && !target.temporary && RestartElevated(self, target.dir, sw, error, exitCode)) return false;
  if (error) {
    if (target.temporary) RemoveTree(LongPath(target.dir));
    // ERROR_CANT_ACCESS_FILE: the target itself is a link.
    Problem problem = error == ERROR_CANT_ACCESS_FILE ? Problem::LinkInTarget : Problem::CannotCreateFolder;
    ui.Error(WithSystemMessage(text::Describe(problem, target.dir), error));
    *exitCode = kWriteFailed;
    return false;
  }
  *result = ui.Extract(archive, out);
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
  if (exitCode || !ExtractInto(ui, archive, target, self, sw, &result, &exitCode)) return exitCode;
  bool failed = !result.ok();
  if (failed) {
    if (result.problem != Problem::Cancelled) ui.Error(text::Describe(result));
    exitCode = result.exitCode();
  } else {
    exitCode = Finish(ui, config, target.dir, &failed);
  }
  if (target.temporary) {
    // A program that just ended (or its console host) may hold the folder a moment longer.
    for (int attempt = 0; !RemoveTree(LongPath(target.dir)) && attempt < 15; ++attempt) Sleep(200);
  }
  // Only once this run lets go of its own file can it be deleted.
  input.Close();
  if (!failed && config.selfDelete) ScheduleSelfDelete(self);
  return exitCode;
}

}  // namespace
}  // namespace sfx

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  sfx::text::Unpack();  // first: every message, even the out-of-memory box, takes its words from there
  return sfx::Run();
}
