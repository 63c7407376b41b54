// RunProgram lines and shortcut arguments: expanded values stay one argument
// and never become cmd syntax, checked against models of the readers that
// split them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

#include "CommandLine.h"
#include "CommandText.h"

namespace {

using sfxcore::Reader;

bool Env(void*, const std::string& name, std::string* value) {
  static const std::map<std::string, std::string> kEnv = {
      {"PROGRAMFILES", "C:\\Program Files"}, {"ROOT", "C:\\"},        {"SAY", "say \"hi\""},
      {"PCT", "100%"},                       {"BANG", "Hi!"},         {"AMP", "a&b"},
      {"SLASHES", "\\\\"},                 {"EMPTY", ""},           {"SWITCH", "a/q"},
      {"LF", "a\nb"},
      {"QUOTED", "\"q\""}};
  auto it = kEnv.find(name);
  if (it == kEnv.end()) return false;
  *value = it->second;
  return true;
}

struct LineCase {
  const char* what;
  Reader reader;
  const char* dir;  // %T
  const char* args;
  const char* expected;  // nullptr: refused
  const char* refused = "";
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what << ": " << c.args; }

class ExpandsArguments : public ::testing::TestWithParam<LineCase> {};

TEST_P(ExpandsArguments, EachValueStaysOneArgument) {
  const LineCase& c = GetParam();
  std::string out, refused;
  bool ok = sfxcore::ExpandArguments(c.args, c.reader, Env, nullptr, c.dir, nullptr, &out, &refused);
  if (c.expected) {
    EXPECT_TRUE(ok) << refused;
    EXPECT_EQ(out, c.expected);
  } else {
    EXPECT_FALSE(ok) << out;
    EXPECT_EQ(refused, c.refused);
  }
}

const LineCase kLines[] = {
    // A program reads its line by the C runtime's rules.
    {"plain folder as is", Reader::Program, "C:\\Apps\\Demo", "%T\\bin /x", "C:\\Apps\\Demo\\bin /x"},
    {"R&D folder quoted", Reader::Program, "C:\\R&D (x86)", "%T", "\"C:\\R&D (x86)\""},
    {"folder that reads as a command", Reader::Program, "C:\\a&mkdir X", "--dir %T", "--dir \"C:\\a&mkdir X\""},
    {"value inside a token", Reader::Program, "C:\\Program Files\\App", "/dir=%T\\bin",
     "/dir=\"C:\\Program Files\\App\"\\bin"},
    {"already quoted: left alone", Reader::Program, "C:\\R&D", "\"%T\\bin\" -v", "\"C:\\R&D\\bin\" -v"},
    {"variable with a blank", Reader::Program, "C:\\x", "%PROGRAMFILES%\\a", "\"C:\\Program Files\"\\a"},
    {"undefined variable stays", Reader::Program, "C:\\x", "%NOPE% %T", "%NOPE% C:\\x"},
    {"quotes in a value escaped", Reader::Program, "C:\\x", "%SAY%", "\"say \\\"hi\\\"\""},
    {"quotes in a quoted value", Reader::Program, "C:\\x", "\"%SAY% there\"", "\"say \\\"hi\\\" there\""},
    {"trailing backslash before the closing quote", Reader::Program, "C:\\x", "\"%ROOT%\"", "\"C:\\\\\""},
    {"trailing backslash before a quoted token", Reader::Program, "C:\\x", "%ROOT%\"a b\"", "C:\\\\\"a b\""},
    {"value of backslashes only", Reader::Program, "C:\\x", "\"a%SLASHES%\"", "\"a\\\\\\\\\""},
    {"the text's own \\\" stays a literal quote", Reader::Program, "C:\\R D", "\\\"%T", "\\\"\"C:\\R D\""},
    {"the text's backslash before a wrapped value", Reader::Program, "C:\\R D", "\\%T", "\\\\\"C:\\R D\""},
    {"percent is quoted for a program too", Reader::Program, "C:\\x", "%PCT%", "\"100%\""},
    {"comma in a folder quoted", Reader::Program, "C:\\victim,x", "%T\\obsolete.log", "\"C:\\victim,x\"\\obsolete.log"},
    {"values side by side share one span", Reader::Program, "C:\\a b", "--pair=%T%T", "--pair=\"C:\\a bC:\\a b\""},
    {"quoted values side by side", Reader::Program, "C:\\a b", "\"%T\"\"%T\"", "\"C:\\a bC:\\a b\""},
    {"value after a quoted word joins it", Reader::Program, "C:\\a b", "\"x\"%T", "\"xC:\\a b\""},
    {"quoted word after a value joins it", Reader::Program, "C:\\a b", "%T\"y\"", "\"C:\\a by\""},
    {"the entry's own \"\" is left alone", Reader::Program, "C:\\x", "\"say \"\"hi\"\"\" %T",
     "\"say \"\"hi\"\"\" C:\\x"},
    {"trailing backslash then a joined word", Reader::Program, "C:\\x", "%ROOT%%T\"y z\"", "C:\\C:\\x\"y z\""},
    {"backslash of the entry before an escaped value quote", Reader::Program, "C:\\x", "\"\\%QUOTED%\"",
     "\"\\\\\\\"q\\\"\""},
    {"empty value stays an argument", Reader::Program, "C:\\x", "a %EMPTY% b", "a \"\" b"},
    {"slash is harmless to a program", Reader::Program, "C:\\x", "%SWITCH%", "a/q"},
    {"line break is fine for a program", Reader::Program, "C:\\x", "%LF%", "\"a\nb\""},
    // cmd runs a script: quotes as cmd reads them, no backslash escapes.
    {"script gets the R&D folder as one argument", Reader::Script, "C:\\R&D (x86)", "%T", "\"C:\\R&D (x86)\""},
    {"script: quoted value keeps its backslash", Reader::Script, "C:\\x", "\"%ROOT%\"", "\"C:\\\""},
    {"script: value quoted inside a token", Reader::Script, "C:\\x", "/a:%AMP%", "/a:\"a&b\""},
    {"script: percent in the folder", Reader::Script, "C:\\100%", "%T", nullptr, "C:\\100%"},
    {"script: percent even inside quotes", Reader::Script, "C:\\x", "\"%PCT%\"", nullptr, "100%"},
    {"script: exclamation mark", Reader::Script, "C:\\x", "%BANG%", nullptr, "Hi!"},
    {"script: quote", Reader::Script, "C:\\x", "%SAY%", nullptr, "say \"hi\""},
    {"script: literal percent of the author is fine", Reader::Script, "C:\\x", "50% %T", "50% C:\\x"},
    {"script: , ; = separate", Reader::Script, "C:\\a,b;c=d", "%T", "\"C:\\a,b;c=d\""},
    {"script: line break", Reader::Script, "C:\\x", "%LF%", nullptr, "a\nb"},
    {"script: quoted values side by side", Reader::Script, "C:\\a b\\", "\"%T\"\"%T\"", "\"C:\\a b\\C:\\a b\\\""},
    // cmd itself: a quoted /c command is shielded from cmd's quote stripping.
    {"cmd: folder that reads as a command", Reader::Cmd, "C:\\a&mkdir X", "/c echo %T",
     "/c echo \"C:\\a&mkdir X\""},
    {"cmd: quoted program gets /s and an outer pair", Reader::Cmd, "C:\\R&D", "/c \"%T\\run.exe\" x",
     "/s /c \"\"C:\\R&D\\run.exe\" x\""},
    {"cmd: value that starts the command", Reader::Cmd, "C:\\a&b", "/c %T\\x.bat",
     "/s /c \"\"C:\\a&b\"\\x.bat\""},
    {"cmd: /s already given", Reader::Cmd, "C:\\R&D", "/d /S /C \"%T\\x.bat\"", "/d /S /C \"\"C:\\R&D\\x.bat\"\""},
    {"cmd: no value, line untouched", Reader::Cmd, "C:\\x", "/c \"tool.exe\" \"a b\"", "/c \"tool.exe\" \"a b\""},
    {"cmd: percent refused", Reader::Cmd, "C:\\x", "/c echo %PCT%", nullptr, "100%"},
    {"cmd: the deletion in a folder with a comma", Reader::Cmd, "C:\\victim,x", "/c del /q %T\\obsolete.log",
     "/c del /q \"C:\\victim,x\"\\obsolete.log"},
    {"cmd: /r is /c", Reader::Cmd, "C:\\a b", "/R %T\\x.bat", "/s /R \"\"C:\\a b\"\\x.bat\""},
    {"cmd: /k", Reader::Cmd, "C:\\a b", "/k \"%T\"", "/s /k \"\"C:\\a b\"\""},
    {"cmd: a slash is quoted for cmd's built-ins", Reader::Cmd, "C:\\x", "/c dir %SWITCH%", "/c dir \"a/q\""},
};
INSTANTIATE_TEST_SUITE_P(Lines, ExpandsArguments, ::testing::ValuesIn(kLines));

TEST(CommandLine, ReaderByProgramName) {
  const std::pair<const char*, Reader> cases[] = {
      {"run.cmd", Reader::Script},           {"C:\\R&D\\Setup.BAT", Reader::Script},
      {"cmd", Reader::Cmd},                  {"C:\\Windows\\System32\\CMD.EXE", Reader::Cmd},
      {"tool.exe", Reader::Program},         {"mycmd.exe", Reader::Program},
      {"notes.cmd.txt", Reader::Program},    {"C:\\cmd\\tool", Reader::Program},
  };
  for (const auto& [program, reader] : cases) EXPECT_EQ(sfxcore::ReaderOf(program), reader) << program;
}

TEST(CommandLine, SplitsBeforeExpansion) {
  const struct {
    const char* entry;
    const char* program;
    const char* args;
  } cases[] = {
      {"\"C:\\Program Files\\x.exe\" a b", "C:\\Program Files\\x.exe", "a b"},
      {"  run.cmd   %T", "run.cmd", "%T"},
      {"%T\\bin\\tool.exe", "%T\\bin\\tool.exe", ""},
      {"\"unclosed quote", "unclosed quote", ""},
  };
  for (const auto& c : cases) {
    std::string program, args;
    sfxcore::SplitCommand(c.entry, &program, &args);
    EXPECT_EQ(program, c.program) << c.entry;
    EXPECT_EQ(args, c.args) << c.entry;
  }
}

// ---------------------------------------------------------------------------
// Models of the three readers, and a round trip through them: every value a
// line brings in arrives as one argument, unchanged, or the line is refused
// for a reason the value gives.

using Words = std::vector<std::string>;

// A program's arguments after its name. CommandLineToArgvW (and wine's)
// reads "" inside quotes as a quote and leaves the span; msvcrt since 2008
// stays in it. Backslashes escape only before a quote.
Words SplitArgv(std::string_view line, bool msvcrt2008) {
  Words words;
  std::string word;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < line.size();) {
    char c = line[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      ++i;
      continue;
    }
    inWord = true;
    if (c == '\\') {
      std::size_t run = 0;
      while (i < line.size() && line[i] == '\\') ++run, ++i;
      bool beforeQuote = i < line.size() && line[i] == '"';
      word.append(beforeQuote ? run / 2 : run, '\\');
      if (beforeQuote && run % 2) word += line[i++];
      continue;
    }
    ++i;
    if (c != '"') {
      word += c;
    } else if (quoted && i < line.size() && line[i] == '"') {
      word += line[i++];
      quoted = msvcrt2008;
    } else {
      quoted = !quoted;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

bool CmdSeparates(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '='; }

// What cmd makes of a command as a script's %1 %2 see it (quotes dropped):
// blanks , ; = separate outside quotes. Nothing when cmd would read syntax
// outside quotes or expand % or ! anywhere.
std::optional<Words> CmdWords(std::string_view command) {
  Words words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : command) {
    if (c == '%' || c == '!' || (!quoted && std::string_view("&|<>^()").find(c) != std::string_view::npos))
      return std::nullopt;
    if (!quoted && CmdSeparates(c)) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// The command cmd runs for /c, /k or /r: a command that starts with a quote
// loses its first and last quote unless /s is absent and it is just one
// quoted name with a blank in it (cmd's "old behaviour").
std::string CmdCommand(std::string_view line) {
  bool quoted = false, hasS = false;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (quoted || line[i] != '/') continue;
    char option = sfxcore::LowerAscii(line[i + 1]);
    if (option == 's') hasS = true;
    if (option != 'c' && option != 'k' && option != 'r') continue;
    std::string command(line.substr(line.find_first_not_of(' ', i + 2)));
    if (command.empty() || command[0] != '"') return command;
    std::size_t quotes = std::count(command.begin(), command.end(), '"');
    bool oldBehaviour = !hasS && quotes == 2 && command.find_first_of("&<>()@^|") == std::string::npos &&
                        command.find(' ') != std::string::npos;
    if (oldBehaviour) return command;
    command.erase(command.rfind('"'), 1);
    return command.substr(1);
  }
  ADD_FAILURE() << "no /c in " << line;
  return std::string();
}

// A best-fit table in the manner of the ANSI code pages': what a program
// reading them gets for a few characters beyond ASCII. Anything else beyond
// ASCII keeps a byte beyond ASCII.
char BestFit(char16_t c) {
  switch (c) {
    case u'\uFF02': return '"';   // full-width quote
    case u'\uFF3C': return '\\';  // full-width backslash
    case u'\u00A5': return '\\';  // yen sign, in the Japanese code page
    case u'\u3000': return ' ';   // ideographic space
    case u'\u2033': return '"';   // double prime
    case u'\u0101': return 'a';   // a with macron
    case u'\u4E2D': return '?';   // not in the code page at all
  }
  return c < 0x80 ? static_cast<char>(c) : static_cast<char>(0xE9);
}

std::string AnsiImage(const std::string& utf8) {
  std::string image;
  for (char16_t c : sfxcore::Utf8ToUtf16(utf8)) image += BestFit(c);
  return image;
}

// The module's AnsiCheck, with the model table for Windows' conversion.
bool ModelAnsiSplits(const std::string& value) {
  for (char16_t c : sfxcore::Utf8ToUtf16(value))
    if (sfxcore::BestFitSplits(c, BestFit(c))) return true;
  return false;
}

using Values = std::map<std::string, std::string>;

bool ValuesEnv(void* context, const std::string& name, std::string* value) {
  const Values& values = *static_cast<const Values*>(context);
  auto it = values.find(name);
  if (it == values.end()) return false;
  *value = it->second;
  return true;
}

// What the author meant: the entry's words with each value (%T, %A%, ...)
// in place as it is. Quotes toggle (the entries here have no \" of their
// own); blanks separate outside quotes, and , ; = too where cmd reads.
Words Meant(std::string_view entry, const Values& values, const std::string& dir, bool cmd) {
  Words words;
  std::string word;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < entry.size();) {
    std::string value;
    if (std::size_t n = sfxcore::ExpandAt(entry, i, ValuesEnv, const_cast<Values*>(&values), &dir, &value)) {
      word += value;
      inWord = true;
      i += n;
      continue;
    }
    char c = entry[i++];
    if (!quoted && (cmd ? CmdSeparates(c) : c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      if (c == '"') quoted = !quoted;
      else word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// cmd's built-ins take a doubled backslash for one.
Words OneBackslash(Words words) {
  for (std::string& w : words)
    for (std::size_t at; (at = w.find("\\\\")) != std::string::npos;) w.erase(at, 1);
  return words;
}

// Why the reader must refuse `value`, or nothing.
bool MustRefuse(const std::string& value, Reader reader) {
  if (ModelAnsiSplits(value)) return true;
  if (reader == Reader::Program) return false;
  for (char c : value)
    if (c == '"' || c == '%' || c == '!' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// Expands `entry` (for Reader::Cmd, the command after `cmdSwitch`) and reads
// the line back with each model of its reader.
void ExpectRoundTrip(const std::string& entry, Reader reader, const Values& values, const std::string& dir,
                     const std::string& cmdSwitch = "/c") {
  SCOPED_TRACE(::testing::Message() << "entry [" << entry << "] reader " << static_cast<int>(reader) << " %T [" << dir
                                    << "]");
  const std::string args = reader == Reader::Cmd ? cmdSwitch + " " + entry : entry;
  std::string line, refused;
  bool ok = sfxcore::ExpandArguments(args, reader, ValuesEnv, const_cast<Values*>(&values), dir, ModelAnsiSplits,
                                     &line, &refused);
  // Which values the entry brings in, in order.
  bool anyRefusable = false;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    std::string value;
    std::size_t n = sfxcore::ExpandAt(entry, i, ValuesEnv, const_cast<Values*>(&values), &dir, &value);
    if (n && MustRefuse(value, reader)) anyRefusable = true;
    if (n) i += n - 1;
  }
  if (!ok) {
    EXPECT_TRUE(anyRefusable) << "refused [" << refused << "]";
    EXPECT_TRUE(MustRefuse(refused, reader)) << "refused [" << refused << "]";
    return;
  }
  ASSERT_FALSE(anyRefusable) << line;
  SCOPED_TRACE("line [" + line + "]");
  const Words meant = Meant(entry, values, dir, reader != Reader::Program);
  switch (reader) {
    case Reader::Program: {
      EXPECT_EQ(SplitArgv(line, false), meant) << "CommandLineToArgvW";
      EXPECT_EQ(SplitArgv(line, true), meant) << "msvcrt";
      Words ansiMeant;
      for (const std::string& w : meant) ansiMeant.push_back(AnsiImage(w));
      EXPECT_EQ(SplitArgv(AnsiImage(line), true), ansiMeant) << "msvcrt in the ANSI code page";
      break;
    }
    case Reader::Script:
      EXPECT_EQ(CmdWords(line), std::optional<Words>(meant)) << "script";
      break;
    case Reader::Cmd: {
      const std::string command = CmdCommand(line);
      std::optional<Words> words = CmdWords(command);
      ASSERT_TRUE(words) << command;
      EXPECT_EQ(OneBackslash(*words), OneBackslash(meant)) << "cmd's built-ins: " << command;
      // The entry's own , ; = separate for cmd's built-ins, not for a program cmd starts.
      EXPECT_EQ(SplitArgv(command, true), Meant(entry, values, dir, false)) << "a program cmd starts: " << command;
      break;
    }
  }
}

const Reader kReaders[] = {Reader::Program, Reader::Script, Reader::Cmd};

// Folder names Windows accepts that hold separators, syntax or characters
// best fit turns into either, in entries an author would write.
TEST(CommandLineRoundTrip, AwkwardFolderNames) {
  const char* folders[] = {
      "C:\\Apps\\a,b;c=d", "C:\\Apps\\victim,x", "C:\\Program Files\\App", "C:\\R&D (x86)", "C:\\a&mkdir X",
      "C:\\b^c", "C:\\x(1", "C:\\x)", "C:\\", "\\\\server\\share\\", "C:\\\xE4\xB8\xAD\xE6\x96\x87 \xE6\x96\x87",
      "C:\\caf\xC3\xA9", "C:\\say\xEF\xBC\x82x",  // U+FF02
      "C:\\yen\xC2\xA5", "C:\\wide\xE3\x80\x80space", "C:\\100%", "C:\\Hi!", "C:\\tab\there", "C:\\a/b",
      "C:\\'q'", "C:\\\xC4\x81"};
  const char* entries[] = {"%T",       "--dir=%T",         "\"%T\"",      "%T\\sub",        "--pair=%T%T",
                           "\"%T\"\"%T\"", "\"x\"%T",     "%T\"y\"",     "\\%T",           "%T\\ next",
                           "\"%T\\log.txt\" -v", "a %T b", "\"%T\" \"%T\"", "x=%T;y"};
  const Values none;
  for (const char* folder : folders)
    for (const char* entry : entries)
      for (Reader reader : kReaders) ExpectRoundTrip(entry, reader, none, folder);
  for (const char* option : {"/C", "/k", "/r", "/d /S /c"})
    for (const char* folder : folders) ExpectRoundTrip("\"%T\\run.cmd\" %T", Reader::Cmd, none, folder, option);
}

// Random values from an alphabet of the characters that matter, in random
// entries: values alone, inside a word, quoted, side by side, next to quoted
// words, after a backslash.
TEST(CommandLineRoundTrip, RandomValuesAndEntries) {
  std::mt19937 random(20261216);
  const std::vector<std::string> alphabet = {
      "a", "Z", "7", "\\", "\\", "/", ".", "_", "-", ":", " ", "\t", ",", ";", "=", "&", "|", "<", ">", "^", "(",
      ")", "\"", "%", "!", "'", "\n", "\xC3\xA9", "\xE4\xB8\xAD", "\xEF\xBC\x82", "\xEF\xBC\xBC", "\xE3\x80\x80",
      "\xC4\x81"};
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  auto randomValue = [&] {
    std::string v;
    for (std::size_t n = pick(6); n > 0; --n) v += alphabet[pick(alphabet.size())];
    if (pick(4) == 0) v += "\\";
    return v;
  };
  const char* names[] = {"%A%", "%B%", "%T"};
  for (int round = 0; round < 3000; ++round) {
    Values values = {{"A", randomValue()}, {"B", randomValue()}};
    // Few values a line can refuse, so that most lines are read back.
    if (pick(2)) {
      for (auto& [name, value] : values)
        value.erase(std::remove_if(value.begin(), value.end(),
                                   [](char c) { return c == '"' || c == '%' || c == '!' || c == '\n'; }),
                    value.end());
    }
    std::string dir = "C:\\" + randomValue();
    if (MustRefuse(dir, Reader::Cmd) && pick(2)) dir = "C:\\plain dir";
    std::string entry;
    bool lastQuotedText = false;
    for (std::size_t word = 0, words = 1 + pick(3); word < words; ++word) {
      if (word) entry += ' ';
      lastQuotedText = false;
      for (std::size_t part = 0, parts = 1 + pick(3); part < parts; ++part) {
        const bool value = part == 0 || pick(2);
        // The author's own "" between two quoted texts means what each runtime makes of it.
        const bool quote = pick(3) == 0 && !lastQuotedText;
        std::string text = value ? names[pick(3)] : std::string("w") + "x\\y."[pick(4)] + "z";
        entry += quote ? "\"" + text + "\"" : text;
        lastQuotedText = quote && !value;
      }
    }
    for (Reader reader : kReaders) ExpectRoundTrip(entry, reader, values, dir);
    if (::testing::Test::HasFailure()) break;
  }
}

// One character at a time, as the module's Windows side asks: what a best
// fit makes of a character beyond ASCII may not split anything.
TEST(CommandLine, BestFitThatWouldSplitIsFound) {
  const struct {
    char16_t wide;
    char ansi;
    bool splits;
  } cases[] = {
      {u'\uFF02', '"', true},   {u'\uFF3C', '\\', true},  {u'\u00A5', '\\', true}, {u'\u3000', ' ', true},
      {u'\uFF05', '%', true},   {u'\uFF0C', ',', true},   {u'\uFF06', '&', true},  {u'\u2033', '"', true},
      {u'\u0009', '\t', false}, {u'"', '"', false},       {u'\u0101', 'a', false}, {u'\u2010', '-', false},
      {u'\u4E2D', '?', false},  {u'\u00E9', '\xE9', false}, {u'\u4E2D', '\xD6', false}, {u'\uFF0F', '/', true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sfxcore::BestFitSplits(c.wide, c.ansi), c.splits) << std::hex << int(c.wide) << " -> " << int(c.ansi);
}

// The lines the module starts programs with: the exact text, and what the
// models of their readers make of it (a folder with blanks and cmd syntax in
// it; none of these paths holds a quote, which Windows forbids).
TEST(StartLines, ReadAsWrittenByTheirReaders) {
  const std::string cmd = "C:\\Windows\\system32\\cmd.exe", dir = "C:\\R&D (x86),a;b=c";
  const std::string program = dir + "\\setup.exe", script = dir + "\\run.cmd";

  EXPECT_EQ(sfxcore::ProgramLine<char>(program, "/q \"C:\\a b\""), "\"" + program + "\" /q \"C:\\a b\"");
  EXPECT_EQ(SplitArgv(sfxcore::ProgramLine<char>(program, "/q \"C:\\a b\""), false),
            (Words{program, "/q", "C:\\a b"}));
  EXPECT_EQ(sfxcore::ProgramLine<char>(program, ""), "\"" + program + "\"");

  const std::string withArgs = sfxcore::ScriptLine<char>(cmd, script, "x \"y z\"");
  EXPECT_EQ(withArgs, "\"" + cmd + "\" /d /s /c \"\"" + script + "\" x \"y z\"\"");
  EXPECT_EQ(CmdCommand(withArgs), "\"" + script + "\" x \"y z\"");
  EXPECT_EQ(CmdWords(CmdCommand(withArgs)), (Words{script, "x", "y z"}));
  const std::string bare = sfxcore::ScriptLine<char>(cmd, script, "");
  EXPECT_EQ(bare, "\"" + cmd + "\" /d /s /c \"\"" + script + "\"\"");
  EXPECT_EQ(CmdCommand(bare), "\"" + script + "\"");

  const std::string installer = "C:\\Users\\Me\\Down loads\\a&b!.exe", ping = "C:\\Win dows\\System32\\PING.EXE";
  const std::string selfDelete = sfxcore::SelfDeleteLine<char>(cmd, ping, installer);
  EXPECT_EQ(selfDelete, "\"" + cmd + "\" /d /q /v:off /s /c \"\"" + ping + "\" -n 3 127.0.0.1 >nul & del /f /q \"" +
                            installer + "\"\"");
  // What cmd runs: the waiter by its full path (never a ping.bat in the
  // current folder), then the delete, each path in its quotes.
  EXPECT_EQ(CmdCommand(selfDelete), "\"" + ping + "\" -n 3 127.0.0.1 >nul & del /f /q \"" + installer + "\"");
  // cmd would expand the first and end the quotes at the second, in either path.
  for (const char* path : {"C:\\100%\\setup.exe", "C:\\%TEMP%\\setup.exe", "C:\\x\"&calc\"\\setup.exe"}) {
    EXPECT_EQ(sfxcore::SelfDeleteLine<char>(cmd, ping, path), "") << path;
    EXPECT_EQ(sfxcore::SelfDeleteLine<char>(cmd, path, installer), "") << path;
  }

  // The module's own width: the same text.
  EXPECT_EQ(sfxcore::ScriptLine<wchar_t>(L"C:\\cmd.exe", L"C:\\a b\\run.cmd", L"x"),
            L"\"C:\\cmd.exe\" /d /s /c \"\"C:\\a b\\run.cmd\" x\"");
  EXPECT_EQ(sfxcore::SelfDeleteLine<wchar_t>(L"C:\\cmd.exe", L"C:\\PING.EXE", L"C:\\a%b.exe"), L"");
}

TEST(CommandLine, CmdCannotCarry) {
  for (const char* text : {"50%", "Hi!", "say \"x\"", "a\nb", "a\rb", "a\tb", "\x7F", "\x1A"})
    EXPECT_TRUE(sfxcore::CmdRefuses(text)) << text;
  for (const char* text : {"C:\\R&D (x86)", "a,b;c=d", "^&|<>", "caf\xC3\xA9", ""})
    EXPECT_FALSE(sfxcore::CmdRefuses(text)) << text;
}

}  // namespace
