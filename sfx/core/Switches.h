#pragma once
// The installer's command line: -y (/S), -o<dir> (-o <dir>, /D=<dir>), -?
// (/?, -h), and the switch a run that lacked the rights hands to its
// elevated restart. Texts are UTF-8, as everywhere in the core.
#include <string>
#include <string_view>
#include <vector>

namespace sfxcore {

// The restart's own switch, followed by the full target folder in the same
// argument. It says at once: elevated already, questions answered.
inline constexpr const char kHandOverSwitch[] = "--tarvelo-elevated=";

struct Switches {
  bool silent = false;
  bool help = false;
  bool bad = false;      // something not understood: help, exit code 2
  std::string badText;   // the first switch not understood
  bool hasOutput = false;
  std::string output;    // as given; relative to the current folder
  bool handedOver = false;  // started by the elevated restart: ask nothing, never restart again
};

// `args` excludes the program's own name.
Switches ParseSwitches(const std::vector<std::string>& args);

// Whether a run that met "access denied" on its target starts itself again
// with administrator rights. Only once: the restart is elevated and handed over.
struct RestartFacts {
  bool accessDenied = false;  // creating the target or writing into it
  bool elevated = false;      // this process already holds the rights
  bool temporary = false;     // a temporary folder of our own: rights cannot help
  bool handedOver = false;    // this run is the restart
};
bool ShouldRestartElevated(const RestartFacts& facts);

// The restart's parameters (after the program's name): quoted so that
// CommandLineToArgvW and ParseSwitches give back `folder` unchanged.
std::string RestartParameters(std::string_view folder, bool silent);

}  // namespace sfxcore
