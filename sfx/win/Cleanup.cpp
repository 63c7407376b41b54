#include <windows.h>
#include <ntsecapi.h>

#include "Actions.h"
#include "WinUtil.h"

namespace sfx {

std::wstring MakeTemporaryFolder() {
  wchar_t base[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, base);
  if (n == 0 || n > MAX_PATH) return std::wstring();
  std::wstring dir = FullPath(base, std::wstring());
  if (!MakeFolderTree(dir)) return std::wstring();
  for (int attempt = 0; attempt < 8; ++attempt) {
    unsigned char random[12];
    if (!RtlGenRandom(random, sizeof random)) {
      SetLastError(ERROR_GEN_FAILURE);
      return std::wstring();
    }
    std::wstring name = dir + L"\\tvl-";
    for (unsigned char b : random) {
      name += L"0123456789abcdef"[b >> 4];
      name += L"0123456789abcdef"[b & 15];
    }
    // Fails on an existing name, so the folder is this run's alone.
    if (CreateDirectoryW(LongPath(name).c_str(), nullptr)) return name;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::wstring();
  }
  return std::wstring();
}

void ScheduleSelfDelete(const std::wstring& self) {
  std::wstring cmd = SystemFolder() + L"\\cmd.exe";
  // cmd expands %...% even inside quotes; such a path is removed at the next restart instead.
  if (self.find(L'%') == std::wstring::npos && self.find(L'"') == std::wstring::npos &&
      GetFileAttributesW(cmd.c_str()) != INVALID_FILE_ATTRIBUTES) {
    std::wstring line = L"\"" + cmd + L"\" /d /q /v:off /c ping -n 3 127.0.0.1 >nul & del /f /q \"" + self + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    wchar_t tempDir[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, tempDir);
    if (CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                       nullptr, n && n <= MAX_PATH ? tempDir : nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      return;
    }
  }
  MoveFileExW(LongPath(self).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace sfx
