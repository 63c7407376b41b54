#pragma once
// What the module does around the extraction: the temporary folder,
// shortcuts, the programs to run and the self-delete step.
#include <windows.h>

#include <string>

#include "Core.h"

namespace sfx {

struct ActionError {
  int exitCode = 0;       // 0: no error
  std::wstring message;   // names the file or the cause
};

// A command line refused (exit 4): a value expanded into it holds
// characters cmd would read as syntax.
ActionError RefusedValue(const std::string& command, const std::string& value);

// A new folder under %TEMP% with a name from the system's cryptographic
// generator. Empty on failure (GetLastError() tells why).
std::wstring MakeTemporaryFolder();

// Expands every shortcut's arguments and every RunProgram entry without
// making or running anything, so that a refused one (exit 4) stops the run
// before the first file is written.
ActionError CheckShortcuts(const sfxcore::Config& config, const std::wstring& installDir);
ActionError CheckPrograms(const sfxcore::Config& config, const std::wstring& installDir);

// Makes every shortcut of the block; `installDir` is absolute.
ActionError MakeShortcuts(const sfxcore::Config& config, const std::wstring& installDir);

// Runs the RunProgram entries in order, waiting for each. On success
// *lastExitCode holds the last program's exit code (0 when none ran or the
// last one's process could not be watched).
ActionError RunPrograms(const sfxcore::Config& config, const std::wstring& installDir, DWORD* lastExitCode);

// Arranges for the installer file to be deleted after this process ends.
void ScheduleSelfDelete(const std::wstring& self);

}  // namespace sfx
