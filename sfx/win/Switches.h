#pragma once
// The installer's command line: -y (/S), -o<dir> (-o <dir>, /D=<dir>), -? (/?, -h).
#include <string>

namespace sfx {

struct Switches {
  bool silent = false;
  bool help = false;
  bool bad = false;          // something not understood: help, exit code 2
  std::wstring badText;      // the first switch not understood
  bool hasOutput = false;
  std::wstring output;       // as given; relative to the current folder
};

// `args` excludes the program's own name.
Switches ParseSwitches(int argc, wchar_t** args);

}  // namespace sfx
