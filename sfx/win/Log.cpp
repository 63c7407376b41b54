#include "Log.h"

#include <windows.h>

#include "WinUtil.h"

namespace sfx {

namespace {

std::wstring Decimal(unsigned long n) {
  std::wstring digits;
  do {
    digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + n % 10));
    n /= 10;
  } while (n);
  return digits;
}

}  // namespace

void LogLine(const std::wstring& text) {
  wchar_t path[MAX_PATH + 1];
  DWORD n = GetEnvironmentVariableW(L"TARVELO_LOG", path, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return;
  // Appended, never truncated: several runs (an elevated restart among them) may share one file.
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string line = "tarvelo-sfx ";
  line += Narrow(Decimal(GetCurrentProcessId()));
  line += ": ";
  line += Narrow(text);
  line += "\r\n";
  DWORD wrote = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
  CloseHandle(file);
}

void LogLine(const wchar_t* text, unsigned long number) { LogLine(text + Decimal(number)); }

}  // namespace sfx
