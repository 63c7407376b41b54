#pragma once
// The module's exit codes, defined once: the module, tarvelo-unsfx and the
// core's results (ExitOf) all end with these. Unscoped, so that a front end
// returns them as the numbers they are.
namespace sfxcore {

enum ExitCode : int {
  kInstalled = 0,    // or the last RunProgram entry's own code
  kCancelled = 1,    // by the user
  kDamaged = 2,      // damaged or unsupported installer, or a switch not understood
  kWriteFailed = 3,  // a folder or file could not be made or written
  kCannotRun = 4,    // a RunProgram entry could not be started (or was refused)
};

}  // namespace sfxcore
