// The installer's switches, when a run restarts itself with administrator
// rights, and the command line that hands its decisions to that restart.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "SfxTestKit.h"
#include "Switches.h"

namespace {

using sfxcore::Switches;

template <class Char>
sfxcore::BasicSwitches<Char> Parse(const std::vector<std::basic_string<Char>>& args) {
  std::vector<const Char*> pointers;
  for (const auto& a : args) pointers.push_back(a.c_str());
  return sfxcore::ParseSwitches(pointers.size(), pointers.data());
}

std::string Params(std::string_view folder, bool silent) { return sfxcore::RestartParameters(folder, silent); }

// The module reads wide strings: the same text, widened (ASCII only).
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
bool Ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

struct SwitchCase {
  const char* what;
  std::vector<std::string> args;
  Switches expected;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.what; }

Switches Silent() {
  Switches s;
  s.silent = true;
  return s;
}
Switches Help() {
  Switches s;
  s.help = true;
  return s;
}
Switches Output(const std::string& dir, bool silent = false) {
  Switches s;
  s.silent = silent;
  s.hasOutput = true;
  s.output = dir;
  return s;
}
Switches Bad(const std::string& text, Switches s = Switches()) {
  s.bad = true;
  s.badText = text;
  return s;
}
Switches HandedOver(const std::string& dir, bool silent) {
  Switches s = Output(dir, silent);
  s.handedOver = true;
  return s;
}

class ParsesSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(ParsesSwitches, AsTheInstallerReadsThem) {
  const SwitchCase& c = GetParam();
  Switches got = Parse(c.args);
  EXPECT_EQ(got.silent, c.expected.silent);
  EXPECT_EQ(got.help, c.expected.help);
  EXPECT_EQ(got.bad, c.expected.bad);
  EXPECT_EQ(got.badText, c.expected.badText);
  EXPECT_EQ(got.hasOutput, c.expected.hasOutput);
  EXPECT_EQ(got.output, c.expected.output);
  EXPECT_EQ(got.handedOver, c.expected.handedOver);
  bool ascii = Ascii(c.expected.output) && Ascii(c.expected.badText);
  for (const std::string& a : c.args) ascii = ascii && Ascii(a);
  if (!ascii) return;
  std::vector<std::wstring> wide;
  for (const std::string& a : c.args) wide.push_back(Wide(a));
  sfxcore::BasicSwitches<wchar_t> w = Parse(wide);
  EXPECT_EQ(w.silent, got.silent);
  EXPECT_EQ(w.help, got.help);
  EXPECT_EQ(w.bad, got.bad);
  EXPECT_EQ(w.badText, Wide(got.badText));
  EXPECT_EQ(w.hasOutput, got.hasOutput);
  EXPECT_EQ(w.output, Wide(got.output));
  EXPECT_EQ(w.handedOver, got.handedOver);
}

const SwitchCase kSwitches[] = {
    {"nothing", {}, Switches()},
    {"silent -y", {"-y"}, Silent()},
    {"silent in any case", {"-Y"}, Silent()},
    {"silent /S", {"/S"}, Silent()},
    {"silent /s", {"/s"}, Silent()},
    {"help -?", {"-?"}, Help()},
    {"help /?", {"/?"}, Help()},
    {"help -h", {"-h"}, Help()},
    {"help -H", {"-H"}, Help()},
    {"folder joined", {"-oC:\\App"}, Output("C:\\App")},
    {"folder joined, -O", {"-OC:\\App"}, Output("C:\\App")},
    {"folder apart", {"-o", "C:\\My App"}, Output("C:\\My App")},
    {"folder that looks like a switch", {"-o", "-y"}, Output("-y")},
    {"later folder wins", {"-oA", "-o", "B"}, Output("B")},
    {"non-ASCII folder", {"-oD:\\中文 目录"}, Output("D:\\中文 目录")},
    {"silent and folder", {"-y", "-oC:\\x"}, Output("C:\\x", true)},
    {"/D= takes the rest with its blanks", {"-y", "/D=C:\\Program", "Files\\My", "App"},
     Output("C:\\Program Files\\My App", true)},
    {"/D= swallows what follows", {"/D=C:\\x", "-y"}, Output("C:\\x -y")},
    {"/d= in any case", {"/d=C:\\x"}, Output("C:\\x")},
    {"/D= keeps an empty piece", {"/D=a", ""}, Output("a ")},
    {"/D= followed by a blank piece", {"/D=", ""}, Output(" ")},
    {"missing folder at the end", {"-o"}, Bad("-o")},
    {"empty folder", {"-o", ""}, Bad("-o")},
    {"missing folder, -O", {"-O"}, Bad("-O")},
    {"empty /D=", {"/D="}, Bad("/D=")},
    {"unknown switch", {"--bogus"}, Bad("--bogus")},
    {"the first unknown is named", {"--bogus", "-x", "-y"}, Bad("--bogus", Silent())},
    {"a longer -y is unknown", {"-yes"}, Bad("-yes")},
    {"an empty argument", {""}, Bad("")},
    {"a non-ASCII letter is no switch", {"-ý"}, Bad("-ý")},
    {"a bad -o after -y", {"-y", "-o"}, Bad("-o", Silent())},
    {"help with a bad switch", {"-?", "-z"}, Bad("-z", Help())},
    // The restart's own switch.
    {"handed over", {"--tarvelo-elevated=C:\\Program Files\\App"}, HandedOver("C:\\Program Files\\App", false)},
    {"handed over, silent", {"-y", "--tarvelo-elevated=C:\\x"}, HandedOver("C:\\x", true)},
    {"handed over without a folder", {"--tarvelo-elevated="}, Bad("--tarvelo-elevated=")},
    {"the name alone is unknown", {"--tarvelo-elevated"}, Bad("--tarvelo-elevated")},
};

INSTANTIATE_TEST_SUITE_P(Table, ParsesSwitches, ::testing::ValuesIn(kSwitches));

struct RestartCase {
  const char* what;
  sfxcore::RestartFacts facts;
  bool restart;
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.what; }

class DecidesRestart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(DecidesRestart, OnlyForAccessDeniedWithoutRightsOnce) {
  EXPECT_EQ(sfxcore::ShouldRestartElevated(GetParam().facts), GetParam().restart);
}

const RestartCase kRestarts[] = {
    {"denied, not elevated", {.accessDenied = true}, true},
    {"another error", {}, false},
    {"denied, elevated already", {.accessDenied = true, .elevated = true}, false},
    {"denied in temporary mode", {.accessDenied = true, .temporary = true}, false},
    {"denied in the restart itself", {.accessDenied = true, .handedOver = true}, false},
    {"another error in temporary mode", {.temporary = true}, false},
};

INSTANTIATE_TEST_SUITE_P(Table, DecidesRestart, ::testing::ValuesIn(kRestarts));

TEST(RestartParameters, QuoteTheSwitchWithItsFolder) {
  EXPECT_EQ(Params("C:\\Program Files\\App", true), "-y \"--tarvelo-elevated=C:\\Program Files\\App\"");
  EXPECT_EQ(Params("C:\\", false), "\"--tarvelo-elevated=C:\\\\\"");
  EXPECT_EQ(Params("a\\\"b", false), "\"--tarvelo-elevated=a\\\\\\\"b\"");
}

struct FolderCase {
  const char* what;
  const char* folder;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.what; }

class HandsOverFolder : public ::testing::TestWithParam<FolderCase> {};

// What the restart reads from its command line is what the first run decided.
TEST_P(HandsOverFolder, UnchangedThroughTheWindowsSplitAndTheParser) {
  for (bool silent : {false, true}) {
    std::string line = Params(GetParam().folder, silent);
    Switches got = Parse(sfxtest::SplitWindowsArguments(line));
    EXPECT_FALSE(got.bad) << line << " -> " << got.badText;
    EXPECT_EQ(got.silent, silent) << line;
    EXPECT_FALSE(got.help) << line;
    EXPECT_TRUE(got.handedOver) << line;
    EXPECT_TRUE(got.hasOutput) << line;
    EXPECT_EQ(got.output, GetParam().folder) << line;
    if (Ascii(GetParam().folder)) {
      EXPECT_EQ(sfxcore::RestartParameters<wchar_t>(Wide(GetParam().folder), silent), Wide(line));
    }
  }
}

const FolderCase kFolders[] = {
    {"plain", "C:\\Apps\\Demo"},
    {"blanks", "C:\\Program Files\\My  App"},
    {"tab", "C:\\a\tb"},
    {"leading and trailing blank", " C:\\x "},
    {"drive root", "C:\\"},
    {"trailing backslashes", "C:\\x\\\\"},
    {"quote", "C:\\say \"hi\""},
    {"backslashes before a quote", "C:\\a\\\\\"b"},
    {"quote at the end", "C:\\a\""},
    {"percent", "C:\\100% %PATH%"},
    {"cmd syntax", "C:\\R&D (x86) ^|<>!"},
    {"UNC", "\\\\server\\share\\App"},
    {"long path form", "\\\\?\\C:\\very\\deep"},
    {"looks like switches", "-y /D=x -o"},
    {"non-ASCII", "D:\\中文 目录\\ünï"},
};

INSTANTIATE_TEST_SUITE_P(Table, HandsOverFolder, ::testing::ValuesIn(kFolders));

// The splitter itself, on lines whose meaning is known from the Windows rules.
TEST(SplitWindowsArguments, FollowsTheBackslashAndQuoteRules) {
  using V = std::vector<std::string>;
  EXPECT_EQ(sfxtest::SplitWindowsArguments("  a\tb  "), (V{"a", "b"}));
  EXPECT_EQ(sfxtest::SplitWindowsArguments("\"a b\" c"), (V{"a b", "c"}));
  EXPECT_EQ(sfxtest::SplitWindowsArguments("a\\\\b \\\\\\\\\"x y\""), (V{"a\\\\b", "\\\\x y"}));
  EXPECT_EQ(sfxtest::SplitWindowsArguments("\\\"a \\\\\\\"b"), (V{"\"a", "\\\"b"}));
  EXPECT_EQ(sfxtest::SplitWindowsArguments("\"\" x\"\"y"), (V{"", "xy"}));
}

}  // namespace
