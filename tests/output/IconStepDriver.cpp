// Runs the icon step from a program of its own, so that the tests control the
// program's directory (where the editor is unpacked) and its payloads.
//   icon_step_driver SFX ICON EDITOR [--wait]
// prints each status text on a line, then "RESULT <n> <detail>" when waiting,
// or "EXCEPTION <what>" (exit 3) when the step throws.
#include <cstdio>
#include <exception>
#include <string>

#include "output/IconStep.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  tarvelo::InstallerSettings s;
  s.SfxFile = argv[1];
  s.IconFileName = argv[2];
  s.ResHackerExeFile = argv[3];
  bool wait = argc > 4 && std::string(argv[4]) == "--wait";
  auto status = [](const tarvelo::AnsiText& t) { std::printf("%s\n", t.c_str()); };
  try {
    if (wait) {
      tarvelo::IconStepOutcome o = tarvelo::ReplaceIconAndWait(s, status);
      std::printf("RESULT %d %s\n", static_cast<int>(o.result), o.detail.c_str());
    } else {
      tarvelo::ReplaceIcon(s, status);
    }
  } catch (const std::exception& e) {
    std::printf("EXCEPTION %s\n", e.what());
    return 3;
  }
  return 0;
}
