// Command lines with expanded values that stay one argument each.
#include "CommandLine.h"

#include "CommandText.h"

namespace sfxcore {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (LowerAscii(text[text.size() - tail.size() + i]) != tail[i]) return false;
  return true;
}

// What no reader takes for a separator, a quote or syntax: ASCII letters and
// digits, \ . _ - :, and / unless cmd reads the line (its built-ins take /x
// anywhere in a word for a switch). Nothing beyond ASCII: cmd has counted
// some such characters as separators, and what best fit makes of them
// depends on the code page, so quoting them costs nothing and risks nothing.
bool Harmless(char c, bool cmd) {
  const char lower = LowerAscii(c);
  return (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9') || c == '\\' || c == '.' || c == '_' ||
         c == '-' || c == ':' || (c == '/' && !cmd);
}

// An empty value needs quotes to stay an argument.
bool AllHarmless(std::string_view value, bool cmd) {
  if (value.empty()) return false;
  for (char c : value)
    if (!Harmless(c, cmd)) return false;
  return true;
}

// cmd strips the first and the last quote of a /c, /k or /r command that
// starts with one (unless a narrow set of conditions holds), which would turn
// what was quoted into bare syntax. With /s and an outer pair it always
// strips exactly that pair, so cmd sees the command as written.
void ShieldCmdCommand(std::string& line) {
  bool quoted = false;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    const char option = LowerAscii(line[i + 1]);
    if (quoted || line[i] != '/' || (option != 'c' && option != 'k' && option != 'r')) continue;
    std::size_t start = i + 2;
    while (start < line.size() && IsBlank(line[start])) ++start;
    if (start >= line.size() || line[start] != '"') return;
    line.insert(start, 1, '"');
    line += '"';
    bool hasS = false;
    for (std::size_t j = 0; j + 1 < i; ++j)
      if (line[j] == '/' && LowerAscii(line[j + 1]) == 's') hasS = true;
    if (!hasS) line.insert(i, "/s ");
    return;
  }
}

}  // namespace

bool CmdRefuses(std::string_view text) {
  for (char c : text)
    if (c == '"' || c == '%' || c == '!' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

bool BestFitSplits(char16_t wide, char ansi) {
  const bool becameAscii = wide >= 0x80 && static_cast<unsigned char>(ansi) < 0x80;
  return becameAscii && ansi != '?' && (ansi == '\\' || !Harmless(ansi, true));
}

Reader ReaderOf(std::string_view program) {
  if (EndsWithNoCase(program, ".bat") || EndsWithNoCase(program, ".cmd")) return Reader::Script;
  std::size_t slash = program.find_last_of("\\/");
  std::string_view name = slash == std::string_view::npos ? program : program.substr(slash + 1);
  if (name.size() == 3 && EndsWithNoCase(name, "cmd")) return Reader::Cmd;
  if (name.size() == 7 && EndsWithNoCase(name, "cmd.exe")) return Reader::Cmd;
  return Reader::Program;
}

void SplitCommand(std::string_view value, std::string* program, std::string* arguments) {
  std::size_t i = 0;
  while (i < value.size() && IsBlank(value[i])) ++i;
  std::size_t end;
  if (i < value.size() && value[i] == '"') {
    end = value.find('"', i + 1);
    *program = std::string(value.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
    end = end == std::string_view::npos ? value.size() : end + 1;
  } else {
    end = i;
    while (end < value.size() && !IsBlank(value[end])) ++end;
    *program = std::string(value.substr(i, end - i));
  }
  while (end < value.size() && IsBlank(value[end])) ++end;
  *arguments = std::string(value.substr(end));
}

std::size_t ExpandAt(std::string_view value, std::size_t i, EnvLookup env, void* envContext,
                     const std::string* installDir, std::string* expanded) {
  if (value[i] != '%') return 0;
  std::size_t close = value.find('%', i + 1);
  if (close != std::string_view::npos && close > i + 1 && env) {
    std::string name(value.substr(i + 1, close - i - 1));
    if (env(envContext, name, expanded)) return close + 1 - i;
  }
  if (installDir && i + 1 < value.size() && value[i + 1] == 'T') {
    *expanded = *installDir;
    return 2;
  }
  return 0;
}

bool ExpandArguments(std::string_view args, Reader reader, EnvLookup env, void* envContext,
                     const std::string& installDir, AnsiCheck ansiSplits, std::string* out, std::string* refused) {
  // cmd reads the line first: every quote toggles, % and ! expand even in quotes.
  const bool cmd = reader != Reader::Program;
  // The program's runtime reads backslashes before a quote; cmd running a script does not.
  const bool escapes = reader != Reader::Script;
  std::string line, value;
  bool quoted = false;      // inside a span the entry's own quotes opened
  bool expanded = false;
  bool afterValue = false;  // no character of the entry's own but quotes since the last value
  // A span's closing quote is held back: a value, or a quote opening right
  // after a value, continues the span instead, as "" inside an argument is a
  // quote to one runtime and nothing to another.
  bool held = false;
  std::size_t ownSlashes = 0;      // the entry's backslashes just written: its own \" keeps its meaning
  std::size_t literalSlashes = 0;  // backslashes just written that must stay backslashes before a quote
  auto quote = [&] {
    if (escapes) line.append(literalSlashes, '\\');
    line += '"';
    ownSlashes = literalSlashes = 0;
  };
  auto release = [&] {
    if (held) quote();
    held = false;
  };
  for (std::size_t i = 0; i < args.size();) {
    if (std::size_t n = ExpandAt(args, i, env, envContext, &installDir, &value)) {
      i += n;
      expanded = true;
      if ((cmd && CmdRefuses(value)) || (ansiSplits && ansiSplits(value))) {
        *refused = value;
        return false;
      }
      // The entry's backslashes before a value escape nothing.
      literalSlashes += ownSlashes;
      ownSlashes = 0;
      const bool wrap = held || (!quoted && !AllHarmless(value, cmd));
      if (wrap && !held) quote();
      literalSlashes = AppendEscaped<char>(line, value, escapes, literalSlashes);
      held = wrap;
      afterValue = true;
      continue;
    }
    char c = args[i++];
    if (c == '"' && (cmd || ownSlashes % 2 == 0)) {
      quoted = !quoted;
      if (quoted && held && afterValue) {
        held = false;
        continue;
      }
      release();
      // The entry's own closing quote waits too, unless its backslashes escape something before it.
      held = !quoted && ownSlashes == 0;
      if (!held) quote();
      continue;
    }
    release();
    afterValue = false;
    if (c == '"') {
      // The entry's own \" keeps its meaning; literal backslashes before it double.
      quote();
      continue;
    }
    if (c == '\\') {
      ++ownSlashes;
    } else {
      ownSlashes = literalSlashes = 0;
    }
    line += c;
  }
  release();
  if (reader == Reader::Cmd && expanded) ShieldCmdCommand(line);
  *out = std::move(line);
  return true;
}

template <class Char>
std::basic_string<Char> ProgramLine(const std::basic_string<Char>& program, const std::basic_string<Char>& arguments) {
  std::basic_string<Char> line;
  // "<program>" <arguments>
  LineBuilder<Char>(line).Quoted(program).Arguments(arguments);
  return line;
}

template <class Char>
std::basic_string<Char> ScriptLine(const std::basic_string<Char>& cmd, const std::basic_string<Char>& script,
                                   const std::basic_string<Char>& arguments) {
  std::basic_string<Char> line;
  // "<cmd.exe>" /d /s /c ""<script>" <arguments>"
  LineBuilder<Char>(line).Quoted(cmd).Text(" /d /s /c \"").Quoted(script).Arguments(arguments).Text("\"");
  return line;
}

template <class Char>
std::basic_string<Char> SelfDeleteLine(const std::basic_string<Char>& cmd, const std::basic_string<Char>& ping,
                                       const std::basic_string<Char>& file) {
  std::basic_string<Char> line;
  for (const std::basic_string<Char>* path : {&ping, &file})
    for (Char c : *path)
      if (c == '%' || c == '"') return line;
  // "<cmd.exe>" /d /q /v:off /s /c ""<ping.exe>" -n 3 127.0.0.1 >nul & del /f /q "<file>""
  // /s: cmd takes off the outer quotes and nothing else.
  LineBuilder<Char>(line)
      .Quoted(cmd)
      .Text(" /d /q /v:off /s /c \"")
      .Quoted(ping)
      .Text(" -n 3 127.0.0.1 >nul & del /f /q ")
      .Quoted(file)
      .Text("\"");
  return line;
}

template std::string ProgramLine(const std::string&, const std::string&);
template std::wstring ProgramLine(const std::wstring&, const std::wstring&);
template std::string ScriptLine(const std::string&, const std::string&, const std::string&);
template std::wstring ScriptLine(const std::wstring&, const std::wstring&, const std::wstring&);
template std::string SelfDeleteLine(const std::string&, const std::string&, const std::string&);
template std::wstring SelfDeleteLine(const std::wstring&, const std::wstring&, const std::wstring&);

}  // namespace sfxcore
