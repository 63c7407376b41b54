#pragma once
// Administrator rights on demand: a target that says "access denied" gets
// this installer once more, elevated, with everything already decided.
#include <windows.h>

#include <string>

#include "Switches.h"

namespace sfx {

// Creates and deletes a file of a unique name in `folder`, so a folder that
// exists but may not be written shows before anything is extracted. 0, or the
// error that stopped it.
DWORD WriteProbe(const std::wstring& folder);

// After `error` on the target: when the rules allow a restart, runs this
// installer elevated with `installDir`, waits, and returns true with its exit
// code (or 1 when the user declined). False: no restart, the caller reports.
bool RestartElevated(const std::wstring& self, const std::wstring& installDir, const sfxcore::BasicSwitches<wchar_t>& sw,
                     DWORD error, int* exitCode);

}  // namespace sfx
