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

// cmd strips the first and the last quote of a /c or /k command that starts
// with one (unless a narrow set of conditions holds), which would turn what
// was quoted into bare syntax. With /s and an outer pair it always strips
// exactly that pair, so cmd sees the command as written.
void ShieldCmdCommand(std::string& line) {
  bool quoted = false;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (quoted || line[i] != '/' || (LowerAscii(line[i + 1]) != 'c' && LowerAscii(line[i + 1]) != 'k')) continue;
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

bool CmdExpands(std::string_view text) { return text.find_first_of("\"%!") != std::string_view::npos; }

bool ExpandArguments(std::string_view args, Reader reader, EnvLookup env, void* envContext,
                     const std::string& installDir, std::string* out, std::string* refused) {
  // cmd ends a quoted stretch at every quote; the C runtime skips \" .
  const bool cmdQuotes = reader != Reader::Program;
  // Doubled backslashes before a quote mean one to the C runtime, two to a script.
  const bool escapes = reader != Reader::Script;
  std::string line, value;
  bool quoted = false, expanded = false;
  std::size_t textSlashes = 0;   // the text's own backslashes just written
  std::size_t valueSlashes = 0;  // a value's trailing backslashes just written
  for (std::size_t i = 0; i < args.size();) {
    if (std::size_t n = ExpandAt(args, i, env, envContext, &installDir, &value)) {
      i += n;
      expanded = true;
      if (cmdQuotes && CmdExpands(value)) {
        *refused = value;
        return false;
      }
      if (!quoted && value.find_first_of(" \t\"&|<>^()") != std::string::npos) {
        // Backslashes before our opening quote must stay backslashes.
        if (escapes) line.append(textSlashes + valueSlashes, '\\');
        line += '"';
        std::size_t trailing = AppendEscaped<char>(line, value, escapes);
        if (escapes) line.append(trailing, '\\');
        line += '"';
        textSlashes = valueSlashes = 0;
        continue;
      }
      std::size_t trailing = AppendEscaped<char>(line, value, escapes);
      if (trailing == value.size()) {
        valueSlashes += trailing;
      } else {
        textSlashes = 0;
        valueSlashes = trailing;
      }
      continue;
    }
    char c = args[i++];
    if (c == '"') {
      // The text's own \" keeps its meaning; a value's backslashes before it double.
      if (escapes) line.append(valueSlashes, '\\');
      if (cmdQuotes || textSlashes % 2 == 0) quoted = !quoted;
      textSlashes = valueSlashes = 0;
    } else if (c == '\\') {
      ++textSlashes;
    } else {
      textSlashes = valueSlashes = 0;
    }
    line += c;
  }
  if (reader == Reader::Cmd && expanded) ShieldCmdCommand(line);
  *out = std::move(line);
  return true;
}

}  // namespace sfxcore
