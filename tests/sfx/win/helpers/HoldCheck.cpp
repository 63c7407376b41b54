// Test helper, started by an installer under wine as a RunProgram entry:
// tries what a hostile process of the same user would do to the installer's
// file while it runs, and writes one line per attempt into the file named by
// %TVL_PROBE_OUT%: "name=error", 0 where the attempt succeeded.
//
//   rename     MoveFileEx to a new name (what lets another file take its path)
//   overwrite  an open for writing
//   delete     an open for deleting
//   read       an open for reading that shares reading only (as the elevated restart opens it)
//
// The installer's path comes from %TVL_INSTALLER%.
#include <windows.h>

#include <string>

namespace {

std::wstring Env(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
  return n && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

DWORD TryOpen(const std::wstring& path, DWORD access, DWORD share) {
  HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(h);
  return 0;
}

}  // namespace

int wmain() {
  const std::wstring self = Env(L"TVL_INSTALLER"), out = Env(L"TVL_PROBE_OUT");
  if (self.empty() || out.empty()) return 2;
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  DWORD renamed = MoveFileExW(self.c_str(), (self + L".moved").c_str(), 0) ? 0 : GetLastError();
  if (!renamed) MoveFileExW((self + L".moved").c_str(), self.c_str(), 0);  // put back for the report
  std::string text = "rename=" + std::to_string(renamed) + "\noverwrite=" +
                     std::to_string(TryOpen(self, GENERIC_WRITE, all)) + "\ndelete=" +
                     std::to_string(TryOpen(self, DELETE, all)) + "\nread=" +
                     std::to_string(TryOpen(self, GENERIC_READ, FILE_SHARE_READ)) + "\n";
  HANDLE file = CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD wrote = 0;
  bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) && wrote == text.size();
  CloseHandle(file);
  return ok ? 0 : 1;
}
