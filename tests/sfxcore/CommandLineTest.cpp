// RunProgram lines and shortcut arguments: expanded values stay one argument
// and never become cmd syntax.
#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "CommandLine.h"

namespace {

using sfxcore::Reader;

bool Env(void*, const std::string& name, std::string* value) {
  static const std::map<std::string, std::string> kEnv = {
      {"PROGRAMFILES", "C:\\Program Files"}, {"ROOT", "C:\\"},        {"SAY", "say \"hi\""},
      {"PCT", "100%"},                       {"BANG", "Hi!"},         {"AMP", "a&b"},
      {"SLASHES", "\\\\"}};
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
  bool ok = sfxcore::ExpandArguments(c.args, c.reader, Env, nullptr, c.dir, &out, &refused);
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
    {"percent is harmless to a program", Reader::Program, "C:\\x", "%PCT%", "100%"},
    // cmd runs a script: quotes as cmd reads them, no backslash escapes.
    {"script gets the R&D folder as one argument", Reader::Script, "C:\\R&D (x86)", "%T", "\"C:\\R&D (x86)\""},
    {"script: quoted value keeps its backslash", Reader::Script, "C:\\x", "\"%ROOT%\"", "\"C:\\\""},
    {"script: value quoted inside a token", Reader::Script, "C:\\x", "/a:%AMP%", "/a:\"a&b\""},
    {"script: percent in the folder", Reader::Script, "C:\\100%", "%T", nullptr, "C:\\100%"},
    {"script: percent even inside quotes", Reader::Script, "C:\\x", "\"%PCT%\"", nullptr, "100%"},
    {"script: exclamation mark", Reader::Script, "C:\\x", "%BANG%", nullptr, "Hi!"},
    {"script: quote", Reader::Script, "C:\\x", "%SAY%", nullptr, "say \"hi\""},
    {"script: literal percent of the author is fine", Reader::Script, "C:\\x", "50% %T", "50% C:\\x"},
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

}  // namespace
