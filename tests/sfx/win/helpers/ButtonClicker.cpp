// Test helper, run under wine next to an installer: presses buttons of the
// module's dialogs the way a user does (WM_COMMAND with the button's id),
// each once its dialog is shown and its message loop runs.
//
//   module-test-clicker.exe [--while-writing FILE SIZE] CAPTION BUTTON [CAPTION BUTTON]...
//
// With --while-writing, the first press waits until FILE is partly written
// (more than 0 and fewer than SIZE bytes) and happens with every thread of the
// dialog's process but the dialog's own suspended, so the extraction cannot
// get past that point before the press is handled; the threads go on after
// the last press. A press that brings up the next dialog is posted (it ends
// only when that dialog does); the last one is sent, so it has been handled
// when this program ends.
//
// Exit codes: 0 pressed them all, 1 a dialog did not show, 2 bad arguments,
// 3 FILE was not seen partly written (gone past, or never there).
#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>
#include <vector>

namespace {

constexpr DWORD kDeadlineMs = 60000;

bool Expired(DWORD start) { return GetTickCount() - start > kDeadlineMs; }

// The dialog with this caption once it is shown: a dialog box shows itself
// when its message loop first waits, so then it takes presses.
HWND WaitForDialog(const wchar_t* caption) {
  for (DWORD start = GetTickCount(); !Expired(start); Sleep(10)) {
    HWND window = FindWindowW(L"#32770", caption);
    if (window && IsWindowVisible(window)) return window;
  }
  return nullptr;
}

unsigned long long FileSize(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
  return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The threads of the window's process other than the window's own.
class Held {
 public:
  ~Held() { Release(); }

  void Hold(HWND window) {
    DWORD process = 0;
    DWORD own = GetWindowThreadProcessId(window, &process);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID != process || entry.th32ThreadID == own) continue;
      HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, entry.th32ThreadID);
      if (!thread) continue;
      if (SuspendThread(thread) == static_cast<DWORD>(-1)) {
        CloseHandle(thread);
        continue;
      }
      // SuspendThread only asks; reading the context waits until the thread is stopped.
      CONTEXT context;
      context.ContextFlags = CONTEXT_CONTROL;
      GetThreadContext(thread, &context);
      threads_.push_back(thread);
    }
    CloseHandle(snapshot);
  }

  void Release() {
    for (HANDLE thread : threads_) {
      ResumeThread(thread);
      CloseHandle(thread);
    }
    threads_.clear();
  }

 private:
  std::vector<HANDLE> threads_;
};

// Holds the process's other threads at a moment the file is partly written.
// They run only between two looks, so the file cannot go from missing to
// complete unseen unless a whole file is written in one such gap.
bool HoldWhileWriting(HWND window, const wchar_t* file, unsigned long long size, Held* held) {
  for (DWORD start = GetTickCount(); !Expired(start) && IsWindow(window); Sleep(1)) {
    held->Hold(window);
    unsigned long long now = FileSize(file);
    if (now > 0 && now < size) return true;
    held->Release();
    if (now >= size) return false;
  }
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int at = 1;
  const wchar_t* file = nullptr;
  unsigned long long size = 0;
  if (argc > 3 && std::wcscmp(argv[1], L"--while-writing") == 0) {
    file = argv[2];
    size = std::wcstoull(argv[3], nullptr, 10);
    at = 4;
  }
  if (argc - at < 2 || (argc - at) % 2 != 0) return 2;
  Held held;
  for (int step = at; step < argc; step += 2) {
    HWND window = WaitForDialog(argv[step]);
    if (!window) return 1;
    if (file && step == at && !HoldWhileWriting(window, file, size, &held)) return 3;
    WPARAM press = MAKEWPARAM(static_cast<WORD>(_wtoi(argv[step + 1])), BN_CLICKED);
    if (step + 2 < argc)
      PostMessageW(window, WM_COMMAND, press, 0);
    else
      SendMessageW(window, WM_COMMAND, press, 0);
  }
  return 0;
}
