// Test helper, run under wine next to an installer: waits for the progress
// window with the given caption, lets it work for a moment, then presses
// its Cancel button the way a user would (WM_COMMAND IDCANCEL).
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  DWORD settle = argc > 2 ? static_cast<DWORD>(_wtoi(argv[2])) : 500;
  for (int i = 0; i < 600; ++i) {
    HWND window = FindWindowW(L"#32770", argv[1]);
    if (window) {
      Sleep(settle);
      return PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0) ? 0 : 1;
    }
    Sleep(50);
  }
  return 1;
}
