#include <windows.h>
#include <shellapi.h>

#include "Actions.h"
#include "CommandLine.h"
#include "Log.h"
#include "Texts.h"
#include "WinUtil.h"

namespace sfx {

namespace {

bool Exists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(LongPath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A relative program is looked for in the installation directory; a bare
// name that is not there (msiexec, regsvr32) in the system folders, never
// along PATH or in the current folder.
std::wstring Resolve(const std::wstring& program, const std::wstring& installDir) {
  std::wstring inDir = FullPath(program, installDir);
  if (IsAbsolutePath(program) || Exists(inDir) || program.find_first_of(L"\\/") != std::wstring::npos) return inDir;
  // The system folder, then the Windows folder above it.
  std::wstring folders = SystemFolder();
  const std::wstring windows = ParentOf(folders);
  folders += L';';
  folders += windows;
  wchar_t found[MAX_PATH];
  DWORD n = SearchPathW(folders.c_str(), program.c_str(), L".exe", MAX_PATH, found, nullptr);
  if (n && n < MAX_PATH) return std::wstring(found, n);
  return inDir;
}

struct Started {
  bool ok = false;
  DWORD error = 0;
  HANDLE process = nullptr;
};

Started StartProcess(const std::wstring& app, std::wstring& line, const std::wstring& dir) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  Started s;
  if (CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                     dir.c_str(), &si, &pi)) {
    CloseHandle(pi.hThread);
    s.ok = true;
    s.process = pi.hProcess;
  } else {
    s.error = GetLastError();
  }
  return s;
}

Started StartOnce(const std::wstring& program, const std::wstring& args, const std::wstring& dir) {
  std::wstring ext = LowerExtension(program);
  const bool script = ext == L".bat" || ext == L".cmd";
  if (script || ext == L".exe" || ext == L".com") {
    // A script runs in cmd:  "<system folder>\cmd.exe" /d /s /c ""<script>" <arguments>"
    // a program on its own:  "<program>" <arguments>
    const std::wstring app = script ? SystemFile(L"cmd.exe") : program;
    std::wstring line = script ? sfxcore::ScriptLine<wchar_t>(app, program, args)
                               : sfxcore::ProgramLine<wchar_t>(program, args);
    return StartProcess(app, line, dir);
  }
  // A document opens with the program it is associated with, which gets the
  // arguments as they are.
  SHELLEXECUTEINFOW sei = {};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  sei.lpFile = program.c_str();
  sei.lpParameters = args.empty() ? nullptr : args.c_str();
  sei.lpDirectory = dir.c_str();
  sei.nShow = SW_SHOWNORMAL;
  Started s;
  if (ShellExecuteExW(&sei)) {
    s.ok = true;
    s.process = sei.hProcess;
  } else {
    s.error = GetLastError();
  }
  return s;
}

// A scanner opens each new file as it closes: a start refused for sharing
// or access is tried again for about two seconds, then fails as it would.
Started Start(const std::wstring& program, const std::wstring& args, const std::wstring& dir) {
  Started s;
  for (int attempt = 0;; ++attempt) {
    s = StartOnce(program, args, dir);
    if (s.ok || (s.error != ERROR_SHARING_VIOLATION && s.error != ERROR_ACCESS_DENIED) || attempt == 10) return s;
    Sleep(200);
  }
}

// Expands one entry. Refused (exit 4) when a value, or the program's path,
// would be read as syntax or split the line.
ActionError Prepare(const std::string& entry, const std::wstring& installDir, std::wstring* program,
                    std::wstring* args) {
  std::string programText, restText;
  sfxcore::SplitCommand(entry, &programText, &restText);
  program->clear();
  if (programText.empty()) return ActionError();
  std::string dir = Narrow(installDir), expandedArgs, refused;
  std::string expandedProgram = sfxcore::ExpandValue(programText, LookupEnvironment, nullptr, &dir);
  sfxcore::Reader reader = sfxcore::ReaderOf(expandedProgram);
  if (!sfxcore::ExpandArguments(restText, reader, LookupEnvironment, nullptr, dir, ValueAnsiSplits, &expandedArgs,
                                &refused)) {
    return RefusedValue(entry, refused);
  }
  *program = Resolve(Widen(expandedProgram), installDir);
  *args = Widen(expandedArgs);
  return CheckProgramPath(*program, reader);
}

}  // namespace

bool AnsiSplits(const std::wstring& text) {
  for (wchar_t c : text) {
    char ansi[8] = {'?'};
    WideCharToMultiByte(CP_ACP, 0, &c, 1, ansi, sizeof ansi, nullptr, nullptr);
    if (sfxcore::BestFitSplits(c, ansi[0])) return true;
  }
  return false;
}

bool ValueAnsiSplits(const std::string& value) { return AnsiSplits(Widen(value)); }

ActionError CheckProgramPath(const std::wstring& path, sfxcore::Reader reader) {
  ActionError e;
  if (AnsiSplits(path) || (reader == sfxcore::Reader::Script && sfxcore::CmdRefuses(Narrow(path)))) {
    e.exitCode = sfxcore::kCannotRun;
    e.message = text::Get(text::kUnsafeCommand);
    e.message += path;
  }
  return e;
}

ActionError RefusedValue(const std::string& command, const std::string& value) {
  ActionError e;
  e.exitCode = sfxcore::kCannotRun;
  e.message = text::Get(text::kUnsafeValue);
  e.message += Widen(command);
  e.message += L'\n';
  e.message += Widen(value);
  return e;
}

ActionError CheckPrograms(const sfxcore::Config& config, const std::wstring& installDir) {
  std::wstring program, args;
  for (const std::string& entry : config.runPrograms) {
    ActionError e = Prepare(entry, installDir, &program, &args);
    if (e.exitCode) return e;
  }
  return ActionError();
}

ActionError RunPrograms(const sfxcore::Config& config, const std::wstring& installDir, DWORD* lastExitCode) {
  ActionError result;
  *lastExitCode = 0;
  for (const std::string& entry : config.runPrograms) {
    std::wstring program, args;
    result = Prepare(entry, installDir, &program, &args);
    if (result.exitCode) return result;
    if (program.empty()) continue;
    LogLine(L"start: " + program);
    Started s = Start(program, args, installDir);
    if (!s.ok) {
      result.exitCode = sfxcore::kCannotRun;
      result.message = WithSystemMessage(text::Get(text::kCannotStart) + program, s.error);
      return result;
    }
    DWORD code = 0;
    if (s.process) {
      WaitForSingleObject(s.process, INFINITE);
      if (!GetExitCodeProcess(s.process, &code)) code = 0;
      CloseHandle(s.process);
    }
    LogLine(L"returned ", code);
    *lastExitCode = code;
  }
  return result;
}

}  // namespace sfx
