#pragma once
// Administrator rights on demand: a target that says "access denied" gets
// this installer once more, elevated, with everything already decided.
#include <windows.h>

#include <string>

#include "Switches.h"

namespace sfx {

// When the token cannot be read, counted as elevated: no restart, the error as before.
bool IsElevated();

// After `error` on the target: when the rules allow a restart, runs this
// installer elevated with `installDir`, waits, and returns true with its exit
// code (or 1 when the user declined). False: no restart, the caller reports.
bool RestartElevated(const std::wstring& self, const std::wstring& installDir, const sfxcore::BasicSwitches<wchar_t>& sw,
                     DWORD error, int* exitCode);

}  // namespace sfx
