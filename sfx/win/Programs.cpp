#include <windows.h>
#include <shellapi.h>

#include "Actions.h"
#include "Texts.h"
#include "WinUtil.h"

namespace sfx {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Splits a RunProgram value into its program and the rest before anything
// is expanded, so that a variable's spaces never move the split.
void Split(const std::string& value, std::string* program, std::string* rest) {
  size_t i = 0;
  while (i < value.size() && IsSpace(value[i])) ++i;
  size_t end;
  if (i < value.size() && value[i] == '"') {
    end = value.find('"', i + 1);
    *program = value.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    end = end == std::string::npos ? value.size() : end + 1;
  } else {
    end = i;
    while (end < value.size() && !IsSpace(value[end])) ++end;
    *program = value.substr(i, end - i);
  }
  while (end < value.size() && IsSpace(value[end])) ++end;
  *rest = value.substr(end);
}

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
  std::wstring system = SystemFolder();
  std::wstring folders = system + L";" + ParentOf(system);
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

Started StartProcess(const std::wstring& app, std::wstring line, const std::wstring& dir) {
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

Started Start(const std::wstring& program, const std::wstring& args, const std::wstring& dir) {
  std::wstring ext = LowerExtension(program);
  if (ext == L".exe" || ext == L".com") {
    std::wstring line = L"\"" + program + L"\"";
    if (!args.empty()) line += L" " + args;
    return StartProcess(program, line, dir);
  }
  if (ext == L".bat" || ext == L".cmd") {
    // A script needs cmd; its path goes quoted, the arguments are the entry's own.
    std::wstring cmd = SystemFolder() + L"\\cmd.exe";
    std::wstring line = L"\"" + cmd + L"\" /d /s /c \"\"" + program + L"\"";
    if (!args.empty()) line += L" " + args;
    line += L"\"";
    return StartProcess(cmd, line, dir);
  }
  // A document opens with the program it is associated with.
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

}  // namespace

ActionError RunPrograms(const sfxcore::Config& config, const std::wstring& installDir, DWORD* lastExitCode) {
  ActionError result;
  *lastExitCode = 0;
  for (const std::string& entry : config.runPrograms) {
    std::string programText, restText;
    Split(entry, &programText, &restText);
    if (programText.empty()) continue;
    std::wstring program = Resolve(Expand(programText, &installDir), installDir);
    std::wstring args = Expand(restText, &installDir);
    std::wstring ext = LowerExtension(program);
    if ((ext == L".bat" || ext == L".cmd") && program.find(L'%') != std::wstring::npos) {
      result.exitCode = 4;
      result.message = text::kUnsafeCommand + program;
      return result;
    }
    Started s = Start(program, args, installDir);
    if (!s.ok) {
      result.exitCode = 4;
      result.message = text::kCannotStart + program + L"\n" + SystemMessage(s.error);
      return result;
    }
    DWORD code = 0;
    if (s.process) {
      WaitForSingleObject(s.process, INFINITE);
      if (!GetExitCodeProcess(s.process, &code)) code = 0;
      CloseHandle(s.process);
    }
    *lastExitCode = code;
  }
  return result;
}

}  // namespace sfx
