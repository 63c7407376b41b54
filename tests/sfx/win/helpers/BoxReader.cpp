// Test helper, run under wine next to an installer: waits for a message box
// with the given caption, writes its text and its buttons' captions (UTF-8,
// one per line after the text) into a file, then closes it with its first
// button, as a user would.
//
//   module-test-box-reader.exe CAPTION OUTPUT_FILE
#include <windows.h>

namespace {

HANDLE g_out = INVALID_HANDLE_VALUE;
HWND g_first = nullptr;

void Put(const wchar_t* text) {
  char utf8[8192];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  DWORD written = 0;
  if (n > 1) WriteFile(g_out, utf8, static_cast<DWORD>(n - 1), &written, nullptr);
  WriteFile(g_out, "\n", 1, &written, nullptr);
}

BOOL CALLBACK PutButton(HWND child, LPARAM) {
  wchar_t cls[16];
  if (GetClassNameW(child, cls, 16) && lstrcmpiW(cls, L"Button") == 0) {
    wchar_t text[256];
    GetWindowTextW(child, text, 256);
    Put(text);
    if (!g_first) g_first = child;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  for (int i = 0; i < 600; ++i) {
    HWND box = FindWindowW(L"#32770", argv[1]);
    if (box) {
      g_out = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (g_out == INVALID_HANDLE_VALUE) return 1;
      wchar_t text[8192] = {};
      GetDlgItemTextW(box, 0xFFFF, text, 8192);  // a message box's text control
      Put(text);
      EnumChildWindows(box, PutButton, 0);
      CloseHandle(g_out);
      int id = g_first ? GetDlgCtrlID(g_first) : IDOK;
      return PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0) ? 0 : 1;
    }
    Sleep(50);
  }
  return 1;
}
