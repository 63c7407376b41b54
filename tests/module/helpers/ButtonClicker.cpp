// Test helper, run under wine next to an installer: waits for a dialog with
// the given caption, lets it be for a moment, then presses one of its
// buttons the way a user would (WM_COMMAND with the button's id).
//
//   module-test-clicker.exe CAPTION [WAIT_MS [BUTTON_ID]]   (default: Cancel)
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  DWORD settle = argc > 2 ? static_cast<DWORD>(_wtoi(argv[2])) : 500;
  WORD button = argc > 3 ? static_cast<WORD>(_wtoi(argv[3])) : IDCANCEL;
  for (int i = 0; i < 600; ++i) {
    HWND window = FindWindowW(L"#32770", argv[1]);
    if (window) {
      Sleep(settle);
      return PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0) ? 0 : 1;
    }
    Sleep(50);
  }
  return 1;
}
