#include "Log.h"

#include <windows.h>

#include "WinUtil.h"

namespace sfx {

void LogLine(const std::wstring& text) {
  wchar_t path[MAX_PATH + 1];
  DWORD n = GetEnvironmentVariableW(L"TARVELO_LOG", path, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return;
  // Appended, never truncated: several runs (an elevated restart among them) may share one file.
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  // Each line led by the process id: the elevated restart is another process.
  wchar_t head[16];
  wsprintfW(head, L"[%lu] ", GetCurrentProcessId());
  std::string line = Narrow(head + text);
  line += "\r\n";
  DWORD wrote = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
  CloseHandle(file);
}

void LogLine(const wchar_t* text, unsigned long number) {
  wchar_t digits[16];
  wsprintfW(digits, L"%lu", number);
  LogLine(text + std::wstring(digits));
}

}  // namespace sfx
