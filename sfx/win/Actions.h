#pragma once
// What the module does around the extraction: shortcuts, the programs to
// run and the self-delete step.
#include <windows.h>

#include <string>

#include "WindowsAndSfxCore.h"
// After Core.h, which keeps windows.h from renaming the core's CreateFile.
#include "CommandLine.h"

namespace sfx {

struct ActionError {
  int exitCode = 0;       // 0: no error
  std::wstring message;   // names the file or the cause
};

// A command line refused (exit 4): a value expanded into it holds
// characters cmd would read as syntax, or that split it once converted to
// the ANSI code page.
ActionError RefusedValue(const std::string& command, const std::string& value);

// True when a program that reads the ANSI code page would see `text` split
// differently (best fit allowed, as Windows converts its command line).
bool AnsiSplits(const std::wstring& text);
// The same for a UTF-8 value: the core's AnsiCheck.
bool ValueAnsiSplits(const std::string& value);

// A program's or a shortcut target's path, which goes quoted into the line:
// refused (exit 4) when its ANSI image splits, or when a script's path holds
// what cmd cannot carry.
ActionError CheckProgramPath(const std::wstring& path, sfxcore::Reader reader);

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
