#pragma once
// The installer's command line: -y (/S), -o<dir> (-o <dir>, /D=<dir>), -?
// (/?, -h), and the switch a run that lacked the rights hands to its
// elevated restart. For UTF-8 (char) and UTF-16 (wchar_t on Windows) text
// alike: the module keeps Windows' own strings, the tests use UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace sfxcore {

// The restart's own switch, followed by the full target folder in the same
// argument. It says at once: elevated already, questions answered.
inline constexpr const char kHandOverSwitch[] = "--tarvelo-elevated=";

template <class Char>
struct BasicSwitches {
  bool silent = false;
  bool help = false;
  bool bad = false;                 // something not understood: help, exit code 2
  std::basic_string<Char> badText;  // the first switch not understood
  bool hasOutput = false;
  std::basic_string<Char> output;   // as given; relative to the current folder
  bool handedOver = false;          // started by the elevated restart: ask nothing, never restart again
};
using Switches = BasicSwitches<char>;

// `args` excludes the program's own name. Built for char and wchar_t.
template <class Char>
BasicSwitches<Char> ParseSwitches(std::size_t count, const Char* const* args);

// Whether a run that met "access denied" on its target starts itself again
// with administrator rights. Only once: the restart is elevated and handed over.
struct RestartFacts {
  bool accessDenied = false;  // creating the target or writing into it
  bool elevated = false;      // this process already holds the rights
  bool temporary = false;     // a temporary folder of our own: rights cannot help
  bool handedOver = false;    // this run is the restart
};
bool ShouldRestartElevated(const RestartFacts& facts);

// The restart's parameters (after the program's name): quoted by the C
// runtime's rules, so that CommandLineToArgvW and ParseSwitches give back
// `folder` unchanged. Built for char and wchar_t.
template <class Char>
std::basic_string<Char> RestartParameters(std::basic_string_view<Char> folder, bool silent);

}  // namespace sfxcore
