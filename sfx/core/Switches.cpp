// The installer's switches and the command line of its elevated restart.
#include "Switches.h"

#include "CommandText.h"

namespace sfxcore {
namespace {

// Switches are ASCII; `prefix` is lower case. On a match *rest is what follows it.
template <class Char>
bool StartsWithNoCase(std::basic_string_view<Char> s, const char* prefix, std::basic_string_view<Char>* rest) {
  std::size_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= s.size() || LowerAscii(s[i]) != static_cast<Char>(prefix[i])) return false;
  *rest = std::basic_string_view<Char>(s.data() + i, s.size() - i);
  return true;
}

}  // namespace

template <class Char>
BasicSwitches<Char> ParseSwitches(std::size_t n, const Char* const* args) {
  using View = std::basic_string_view<Char>;
  static const char* const kSilent[] = {"-y", "/s"};
  static const char* const kHelp[] = {"-?", "/?", "-h"};
  BasicSwitches<Char> s;
  for (std::size_t i = 0; i < n; ++i) {
    View a = args[i], dir, rest;
    std::basic_string<Char> joined;
    bool known = false;
    for (const char* flag : kSilent)
      if (StartsWithNoCase(a, flag, &rest) && rest.empty()) known = s.silent = true;
    for (const char* flag : kHelp)
      if (StartsWithNoCase(a, flag, &rest) && rest.empty()) known = s.help = true;
    if (known) continue;
    bool handOver = false;
    if (StartsWithNoCase(a, "-o", &dir)) {
      if (dir.empty() && i + 1 < n) dir = args[++i];
    } else if (StartsWithNoCase(a, "/d=", &rest)) {
      // Like other installers, /D= comes last and may hold spaces without quotes.
      joined.assign(rest.data(), rest.size());
      while (++i < n) (joined += Char(' ')) += args[i];
      dir = joined;
    } else if (StartsWithNoCase(a, kHandOverSwitch, &dir)) {
      handOver = true;
    }
    if (dir.empty()) {
      // Not understood, or no folder after it: help and exit code 2.
      if (!s.bad) s.badText.assign(a.data(), a.size());
      s.bad = true;
      continue;
    }
    s.hasOutput = true;
    s.output.assign(dir.data(), dir.size());
    if (handOver) s.handedOver = true;
  }
  return s;
}

bool ShouldRestartElevated(const RestartFacts& f) {
  return f.accessDenied && !f.elevated && !f.temporary && !f.handedOver;
}

template <class Char>
std::basic_string<Char> RestartParameters(std::basic_string_view<Char> folder, bool silent) {
  std::basic_string<Char> line;
  AppendAscii(line, silent ? "-y \"" : "\"");
  AppendAscii(line, kHandOverSwitch);
  // The folder's quotes are escaped, and its trailing backslashes doubled
  // before our closing quote.
  line.append(AppendEscaped(line, folder, true), Char('\\'));
  line += Char('"');
  return line;
}

template BasicSwitches<char> ParseSwitches(std::size_t, const char* const*);
template BasicSwitches<wchar_t> ParseSwitches(std::size_t, const wchar_t* const*);
template std::basic_string<char> RestartParameters(std::basic_string_view<char>, bool);
template std::basic_string<wchar_t> RestartParameters(std::basic_string_view<wchar_t>, bool);

}  // namespace sfxcore
