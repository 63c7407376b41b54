// Test helper, started by an installer under wine as a RunProgram entry in
// its temporary folder: plays the neighbour who swaps that folder between
// the extraction and the clean-up. It tries to rename the folder as any
// process of the same user could, writes "<folder>\n<error>\n" (0: renamed)
// into %TVL_SWAP_DIR%\ready.txt, then waits (at most a minute) for go.txt
// there: the test swaps the folder for a link meanwhile.
#include <windows.h>

#include <string>

namespace {

std::wstring Env(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
  return n && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

std::string Utf8(const std::wstring& w) {
  std::string s(w.size() * 3, '\0');
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), static_cast<int>(s.size()),
                              nullptr, nullptr);
  s.resize(n > 0 ? n : 0);
  return s;
}

}  // namespace

int wmain() {
  const std::wstring dir = Env(L"TVL_SWAP_DIR");
  wchar_t here[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, here);
  if (dir.empty() || n == 0 || n >= MAX_PATH) return 2;
  std::wstring folder(here, n);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  DWORD renamed = MoveFileExW(folder.c_str(), (folder + L"-moved").c_str(), 0) ? 0 : GetLastError();
  if (!renamed) MoveFileExW((folder + L"-moved").c_str(), folder.c_str(), 0);
  std::string text = Utf8(folder) + "\n" + std::to_string(renamed) + "\n";
  const std::wstring ready = dir + L"\\ready.txt", partial = dir + L"\\ready.part";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD wrote = 0;
  bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) && wrote == text.size();
  CloseHandle(file);
  // Whole or not at all for the test that polls for it.
  if (!ok || !MoveFileExW(partial.c_str(), ready.c_str(), MOVEFILE_REPLACE_EXISTING)) return 1;
  const std::wstring go = dir + L"\\go.txt";
  for (int i = 0; i < 600; ++i) {
    if (GetFileAttributesW(go.c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
    Sleep(100);
  }
  return 3;
}
