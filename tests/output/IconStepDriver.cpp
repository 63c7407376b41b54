// Runs the icon step from a program of its own, so that the tests control the
// program's directory (where the editor is unpacked) and its payloads.
//   icon_step_driver SFX ICON EDITOR [--wait]
// prints each status on a line ("IconStarted", "IconEnded"), then "RESULT <n>
// <detail>" when waiting, or "EXCEPTION <what>" (exit 3) when the step throws.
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
  auto status = [](const tarvelo::BuildStatus& s) {
    switch (s.event) {
      case tarvelo::BuildEvent::IconStarted: std::printf("IconStarted\n"); break;
      case tarvelo::BuildEvent::IconEnded: std::printf("IconEnded\n"); break;
      default: std::printf("unexpected event %d\n", static_cast<int>(s.event));
    }
  };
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
