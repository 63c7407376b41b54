#include <windows.h>
#include <ntsecapi.h>

#include "Actions.h"
#include "CommandLine.h"
#include "Elevation.h"
#include "TemporaryAcl.h"
#include "WinUtil.h"

namespace sfx {

namespace {

// The system's temporary folder. GetTempPath2W (Windows 11 and late
// Windows 10 updates) gives SYSTEM's processes a folder of their own.
DWORD TempPath(wchar_t* buffer) {
  typedef DWORD(WINAPI * TempPathFn)(DWORD, LPWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto path2 = kernel ? reinterpret_cast<TempPathFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetTempPath2W")))
                      : nullptr;
  return (path2 ? path2 : GetTempPathW)(MAX_PATH + 1, buffer);
}

// A DACL from TemporaryFolderAcl, inherited by everything extracted below
// it and not by %TEMP%'s own entries, so other users can neither read the
// files nor swap a program before it runs.
struct PrivateAcl {
  SECURITY_DESCRIPTOR sd;
  union {
    ACL acl;
    unsigned char bytes[512];
  };
  // By TemporaryAce::Who.
  alignas(DWORD) unsigned char sids[4][SECURITY_MAX_SID_SIZE];

  bool Build(bool elevated) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD got = 0;
    bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &got) &&
              CopySid(SECURITY_MAX_SID_SIZE, sids[TemporaryAce::User], reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
    CloseHandle(token);
    static const WELL_KNOWN_SID_TYPE kKnown[] = {WinLocalSystemSid, WinBuiltinAdministratorsSid, WinCreatorOwnerRightsSid};
    for (int i = 0; i < 3; ++i) {
      DWORD n = SECURITY_MAX_SID_SIZE;
      ok = ok && CreateWellKnownSid(kKnown[i], nullptr, sids[i + 1], &n);
    }
    ok = ok && InitializeAcl(&acl, sizeof bytes, ACL_REVISION);
    const TemporaryAcl chosen = TemporaryFolderAcl(elevated);
    for (int i = 0; i < chosen.count; ++i) {
      const TemporaryAce& ace = chosen.aces[i];
      ok = ok && AddAccessAllowedAceEx(&acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                       ace.write ? FILE_ALL_ACCESS : FILE_GENERIC_READ | FILE_GENERIC_EXECUTE,
                                       sids[ace.who]);
    }
    return ok && InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&sd, TRUE, &acl, FALSE) &&
           SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  }
};

}  // namespace

std::wstring MakeTemporaryFolder() {
  wchar_t base[MAX_PATH + 1];
  DWORD n = TempPath(base);
  if (n == 0 || n > MAX_PATH) return std::wstring();
  std::wstring dir = FullPath(base, std::wstring());
  if (!MakeFolderTree(dir)) return std::wstring();
  PrivateAcl security;
  if (!security.Build(IsElevated())) return std::wstring();
  SECURITY_ATTRIBUTES sa = {sizeof sa, &security.sd, FALSE};
  dir += L"\\tvl-";
  const size_t stem = dir.size();
  bool made = false;
  for (int attempt = 0; attempt < 8 && !made; ++attempt) {
    unsigned char random[12];
    if (!RtlGenRandom(random, sizeof random)) {
      SetLastError(ERROR_GEN_FAILURE);
      break;
    }
    dir.resize(stem);
    for (unsigned char b : random) {
      dir += L"0123456789abcdef"[b >> 4];
      dir += L"0123456789abcdef"[b & 15];
    }
    // Fails on an existing name, so the folder is this run's alone.
    made = CreateDirectoryW(LongPath(dir).c_str(), &sa);
    if (!made && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  if (!made) dir.clear();
  return dir;
}

void ScheduleSelfDelete(const std::wstring& self) {
  const std::wstring cmd = SystemFile(L"cmd.exe");
  // "<system folder>\cmd.exe" /d /q /v:off /c ping -n 3 127.0.0.1 >nul & del /f /q "<installer>"
  // Empty for a path cmd would read as syntax: that one goes at the next restart.
  std::wstring line = sfxcore::SelfDeleteLine<wchar_t>(cmd, self);
  if (!line.empty() && GetFileAttributesW(cmd.c_str()) != INVALID_FILE_ATTRIBUTES) {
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
