// Test helper, started by an installer under wine as a RunProgram entry: an
// ANSI program (main, not wmain) that appends to the file named by
// %TVL_ARGV_OUT% (UTF-8) the arguments after its name twice, as a program
// that reads them wide gets them and as one that reads them in the ANSI code
// page does (the C runtime's argv, split from GetCommandLineA):
//
//   acp=<code page>
//   W:<argument>     one line each, from CommandLineToArgvW(GetCommandLineW())
//   A:<argument>     one line each, from argv, converted from the code page
//   --
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::wstring FromAnsi(const char* text) {
  int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(size > 0 ? size - 1 : 0, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
  return wide;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = "acp=" + std::to_string(GetACP()) + "\n";
  int wideCount = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
  for (int i = 1; i < wideCount; ++i) out += "W:" + Utf8(wide[i]) + "\n";
  LocalFree(wide);
  for (int i = 1; i < argc; ++i) out += "A:" + Utf8(FromAnsi(argv[i])) + "\n";
  out += "--\n";
  wchar_t path[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"TVL_ARGV_OUT", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  HANDLE file =
      CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD wrote = 0;
  bool ok = WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &wrote, nullptr) && wrote == out.size();
  CloseHandle(file);
  return ok ? 0 : 1;
}
