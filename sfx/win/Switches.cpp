#include "Switches.h"

#include <windows.h>

namespace sfx {

namespace {

bool Same(const wchar_t* a, const wchar_t* b) { return lstrcmpiW(a, b) == 0; }

bool StartsWith(const wchar_t* s, const wchar_t* prefix) {
  int n = lstrlenW(prefix);
  return lstrlenW(s) >= n && CompareStringOrdinal(s, n, prefix, n, TRUE) == CSTR_EQUAL;
}

}  // namespace

Switches ParseSwitches(int argc, wchar_t** args) {
  Switches s;
  auto bad = [&s](const wchar_t* text) {
    if (!s.bad) s.badText = text;
    s.bad = true;
  };
  for (int i = 0; i < argc; ++i) {
    const wchar_t* a = args[i];
    if (Same(a, L"-y") || Same(a, L"/S")) {
      s.silent = true;
    } else if (Same(a, L"-?") || Same(a, L"/?") || Same(a, L"-h")) {
      s.help = true;
    } else if (StartsWith(a, L"-o")) {
      const wchar_t* dir = a + 2;
      if (*dir == 0) {
        if (i + 1 >= argc) {
          bad(a);
          continue;
        }
        dir = args[++i];
      }
      if (*dir == 0) {
        bad(a);
        continue;
      }
      s.hasOutput = true;
      s.output = dir;
    } else if (StartsWith(a, L"/D=")) {
      // Like other installers, /D= comes last and may hold spaces without quotes.
      std::wstring dir = a + 3;
      for (++i; i < argc; ++i) {
        dir += L' ';
        dir += args[i];
      }
      if (dir.empty()) {
        bad(a);
        continue;
      }
      s.hasOutput = true;
      s.output = dir;
    } else {
      bad(a);
    }
  }
  return s;
}

}  // namespace sfx
