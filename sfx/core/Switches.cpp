// The installer's switches and the command line of its elevated restart.
#include "Switches.h"

#include "CommandLine.h"

namespace sfxcore {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Switches are ASCII; `prefix` is lower case. On a match *rest is what follows it.
bool StartsWithNoCase(std::string_view s, std::string_view prefix, std::string_view* rest = nullptr) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(s[i]) != prefix[i]) return false;
  if (rest) *rest = std::string_view(s.data() + prefix.size(), s.size() - prefix.size());
  return true;
}

struct Flag {
  const char* text;
  bool Switches::*flag;
};
const Flag kFlags[] = {{"-y", &Switches::silent}, {"/s", &Switches::silent}, {"-?", &Switches::help},
                       {"/?", &Switches::help},   {"-h", &Switches::help}};

}  // namespace

Switches ParseSwitches(const std::vector<std::string>& args) {
  Switches s;
  const std::size_t n = args.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::string_view a = args[i], dir, rest;
    std::string joined;
    bool known = false;
    for (const Flag& f : kFlags) {
      if (StartsWithNoCase(a, f.text, &rest) && rest.empty()) {
        s.*f.flag = true;
        known = true;
      }
    }
    if (known) continue;
    bool handOver = false;
    if (StartsWithNoCase(a, "-o", &dir)) {
      if (dir.empty() && i + 1 < n) dir = args[++i];
    } else if (StartsWithNoCase(a, "/d=", &rest)) {
      // Like other installers, /D= comes last and may hold spaces without quotes.
      joined = rest;
      while (++i < n) (joined += ' ') += args[i];
      dir = joined;
    } else if (StartsWithNoCase(a, kHandOverSwitch, &dir)) {
      handOver = true;
    }
    if (dir.empty()) {
      // Not understood, or no folder after it: help and exit code 2.
      if (!s.bad) s.badText = a;
      s.bad = true;
      continue;
    }
    s.hasOutput = true;
    s.output = dir;
    if (handOver) s.handedOver = true;
  }
  return s;
}

bool ShouldRestartElevated(const RestartFacts& f) {
  return f.accessDenied && !f.elevated && !f.temporary && !f.handedOver;
}

std::string RestartParameters(std::string_view folder, bool silent) {
  std::string argument = kHandOverSwitch;
  argument += folder;
  std::string line = silent ? "-y " : "";
  AppendQuotedArgument(line, argument);
  return line;
}

}  // namespace sfxcore
