// Test helper, run under wine next to an installer: waits for a dialog with
// the given caption, holds the installer's other threads (so a progress
// window stays as it is), writes the dialog's client size and each visible
// control's place and text, then lets the threads go and presses the
// dialog's Cancel. (A font handle means nothing in another process, so the
// texts' own sizes are the module's to check; the places are what a
// clipped control shows.)
//
//   module-test-layout.exe CAPTION OUTPUT_FILE
//
// OUTPUT_FILE (UTF-8), the first line "client W H", then one line a control,
// in client coordinates, line breaks in its text as blanks:
//   CLASS X Y W H TEXT
// It makes OUTPUT_FILE.ready when it starts looking, so that a test can
// start the installer only then.
// Exit codes: 0 written, 1 no such dialog, 2 bad arguments.
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, s.data(), n, nullptr, nullptr);
  return s;
}

std::vector<HANDLE> HoldOthers(HWND dialog) {
  std::vector<HANDLE> held;
  DWORD process = 0, own = GetWindowThreadProcessId(dialog, &process);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return held;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process || entry.th32ThreadID == own) continue;
    if (HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
      if (SuspendThread(thread) != static_cast<DWORD>(-1)) held.push_back(thread);
      else CloseHandle(thread);
    }
  }
  CloseHandle(snapshot);
  return held;
}

struct Report {
  HWND dialog;
  std::string lines;
};

BOOL CALLBACK Describe(HWND child, LPARAM p) {
  auto* r = reinterpret_cast<Report*>(p);
  if (!IsWindowVisible(child)) return TRUE;
  wchar_t cls[32] = {}, text[2048] = {};
  GetClassNameW(child, cls, 32);
  GetWindowTextW(child, text, 2048);
  for (wchar_t* c = text; *c; ++c)
    if (*c == L'\n' || *c == L'\r') *c = L' ';
  RECT rc;
  GetWindowRect(child, &rc);
  MapWindowPoints(nullptr, r->dialog, reinterpret_cast<POINT*>(&rc), 2);
  char line[128];
  wsprintfA(line, " %d %d %d %d ", static_cast<int>(rc.left), static_cast<int>(rc.top),
            static_cast<int>(rc.right - rc.left), static_cast<int>(rc.bottom - rc.top));
  r->lines += Utf8(cls) + line + Utf8(text) + "\n";
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  std::wstring ready = std::wstring(argv[2]) + L".ready";
  CloseHandle(CreateFileW(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  HWND dialog = nullptr;
  for (int i = 0; i < 3000 && !dialog; ++i) {
    HWND found = FindWindowW(L"#32770", argv[1]);
    if (found && IsWindowVisible(found)) dialog = found;
    else Sleep(10);
  }
  if (!dialog) return 1;
  std::vector<HANDLE> held = HoldOthers(dialog);
  // Laid out when it first shows; a moment for what follows.
  Sleep(200);
  RECT client;
  GetClientRect(dialog, &client);
  char first[64];
  wsprintfA(first, "client %d %d\n", static_cast<int>(client.right), static_cast<int>(client.bottom));
  Report r{dialog, first};
  EnumChildWindows(dialog, Describe, reinterpret_cast<LPARAM>(&r));
  for (HANDLE thread : held) {
    ResumeThread(thread);
    CloseHandle(thread);
  }
  HANDLE out = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(out, r.lines.data(), static_cast<DWORD>(r.lines.size()), &written, nullptr);
  CloseHandle(out);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  return 0;
}
