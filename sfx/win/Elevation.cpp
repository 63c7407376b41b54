#include "Elevation.h"

#include <objbase.h>
#include <shellapi.h>

#include "ExitCode.h"
#include "WinUtil.h"

namespace sfx {
bool IsElevated() {
  HANDLE token = nullptr;
  TOKEN_ELEVATION elevation = {1};
  DWORD size = 0;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) elevation.TokenIsElevated = 1;
    CloseHandle(token);
  }
  return elevation.TokenIsElevated != 0;
}

bool RestartElevated(const std::wstring& self, const std::wstring& installDir, const sfxcore::BasicSwitches<wchar_t>& sw,
                     DWORD error, int* exitCode) {
  sfxcore::RestartFacts facts;
  facts.accessDenied = error == ERROR_ACCESS_DENIED;
  facts.handedOver = sw.handedOver;
  facts.elevated = facts.accessDenied && !facts.handedOver && IsElevated();
  if (!sfxcore::ShouldRestartElevated(facts)) return false;
  // "<installer>" -y "--tarvelo-elevated=<folder>" (-y only when silent; the
  // folder's quotes escaped and its trailing backslashes doubled)
  std::wstring parameters = sfxcore::RestartParameters<wchar_t>(installDir, sw.silent);
  // The shell may hand the start to an extension, which wants COM.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | (sw.silent ? SEE_MASK_FLAG_NO_UI : 0);
  info.lpVerb = L"runas";
  info.lpFile = self.c_str();
  info.lpParameters = parameters.c_str();
  // Started where nothing is looked up that others may write.
  const std::wstring system = SystemFolder();
  info.lpDirectory = system.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    if (GetLastError() != ERROR_CANCELLED) return false;
    *exitCode = sfxcore::kCancelled;  // the user said no: cancelled, nothing to report
    return true;
  }
  if (!info.hProcess) return false;
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 3;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  *exitCode = static_cast<int>(code);
  return true;
}

}  // namespace sfx
