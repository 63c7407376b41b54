// Test helper, started by an installer under wine as a RunProgram entry:
// reports what it was given into the file named by %TVL_PROBE_OUT% (UTF-8).
//
//   module-test-probe.exe ARGS...   line 1: the raw command line; then one line per argument
//   module-test-probe.exe --dacl    the working folder's path, its owner and DACL in SDDL, then
//                                   "kept" or "not kept": whether this system keeps a DACL given
//                                   to CreateDirectory (wine 8 does not: it shows one made from
//                                   the Unix permissions)
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>

#include <string>

namespace {

bool WriteOut(const std::wstring& text) {
  wchar_t path[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"TVL_PROBE_OUT", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  bool ok = WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &wrote, nullptr) && wrote == utf8.size();
  CloseHandle(file);
  return ok;
}

std::wstring Security(const wchar_t* path, SECURITY_INFORMATION what) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  DWORD e = GetNamedSecurityInfoW(path, SE_FILE_OBJECT, what, nullptr, nullptr, nullptr, nullptr, &sd);
  if (e != ERROR_SUCCESS) return L"error " + std::to_wstring(e);
  std::wstring out;
  wchar_t* sddl = nullptr;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, what, &sddl, nullptr)) {
    out = sddl;
    LocalFree(sddl);
  }
  LocalFree(sd);
  return out;
}

bool KeepsCreationDacl() {
  const wchar_t kDacl[] = L"D:P(A;;FA;;;BA)";
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kDacl, SDDL_REVISION_1, &sd, nullptr)) return false;
  SECURITY_ATTRIBUTES sa = {sizeof sa, sd, FALSE};
  bool made = CreateDirectoryW(L"dacl-check", &sa);
  LocalFree(sd);
  if (!made) return false;
  bool kept = Security(L"dacl-check", DACL_SECURITY_INFORMATION) == kDacl;
  RemoveDirectoryW(L"dacl-check");
  return kept;
}

std::wstring FolderSecurity() {
  wchar_t here[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, here);
  std::wstring out(here, n);
  out += L"\n" + Security(here, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
  out += KeepsCreationDacl() ? L"\nkept" : L"\nnot kept";
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wstring(argv[1]) == L"--dacl") return WriteOut(FolderSecurity()) ? 0 : 1;
  std::wstring out = GetCommandLineW();
  for (int i = 1; i < argc; ++i) out += L"\n" + std::wstring(argv[i]);
  return WriteOut(out) ? 0 : 1;
}
