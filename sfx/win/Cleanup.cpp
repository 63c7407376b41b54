#include <windows.h>

#include "Actions.h"
#include "CommandLine.h"
#include "WinUtil.h"

namespace sfx {

void ScheduleSelfDelete(const std::wstring& self) {
  // A child process waits for this one to end: Windows keeps a running
  // program's file, and a file that deletes itself needs tricks that depend
  // on the file system and the Windows version. Both programs by their full
  // paths, run in the system folder, so nothing is looked up where others write:
  // "<cmd.exe>" /d /q /v:off /s /c ""<ping.exe>" -n 3 127.0.0.1 >nul & del /f /q "<installer>""
  // Empty for a path cmd would read as syntax: that one goes at the next restart.
  const std::wstring system = SystemFolder(), cmd = SystemFile(L"cmd.exe");
  std::wstring line = sfxcore::SelfDeleteLine<wchar_t>(cmd, SystemFile(L"PING.EXE"), self);
  if (!line.empty() && GetFileAttributesW(cmd.c_str()) != INVALID_FILE_ATTRIBUTES) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, system.c_str(),
                       &si, &pi)) {
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      return;
    }
  }
  MoveFileExW(LongPath(self).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace sfx
