// The block: finding it, reading its entries, unescaping and expansion.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <map>

#include "MemoryInput.h"
#include "SfxCore.h"
#include "SfxTestKit.h"

using namespace sfxtest;

namespace {

// The example block as the builder writes it (CR LF, escaped).
const char kBlock[] =
    "\r\n"
    "InstallPath=\"%PROGRAMFILES%\\\\Demo\\App\"\r\n"
    "GUIMode=\"1\"\r\n"
    "Title=\"旧标题\"\r\n"
    "Title=\"演示 \"quoted\" 安装\"\r\n"
    "BeginPrompt=\"第一行\r\n\r\n第三行\"\r\n"
    "NotAKey=\"ignored\"\r\n"
    "RunProgram=\"%%T\\\\bin\\demo.exe /x\"\r\n"
    "RunProgram=\"\"\r\n"
    "RunProgram=\"notepad.exe readme.txt\"\r\n"
    "Shortcut=\"Du,{%%T\\\\bin\\demo.exe},{},{},{Demo program},{Demo},{%T\\bin},{}\"\r\n"
    "Shortcut=\"P,{%%T\\\\readme.txt},{},{Demo},{},{Read me},{},{}\"\r\n"
    "GUIFlags=\"8+32\"\r\n"
    "ExtractDialogWidth=\"-5\"\r\n"
    "ExtractPathWidth=\"420\"\r\n"
    "SelfDelete=\"1\"\r\n";

TEST(Block, EntriesValuesAndRepeats) {
  sfxcore::Config c = sfxcore::ParseConfig(kBlock);
  EXPECT_EQ(c.installPath, "%PROGRAMFILES%\\Demo\\App");
  EXPECT_EQ(c.guiMode, 1);
  EXPECT_EQ(c.title, "演示 \"quoted\" 安装");  // the later one wins; inner quotes stay
  EXPECT_EQ(c.errorTitle, c.title);
  EXPECT_EQ(c.beginPrompt, "第一行\r\n\r\n第三行");
  ASSERT_EQ(c.runPrograms.size(), 3u);
  EXPECT_EQ(c.runPrograms[0], "%%T\\bin\\demo.exe /x");  // %% is kept outside shortcuts
  EXPECT_EQ(c.runPrograms[1], "");
  EXPECT_EQ(c.guiFlags, 0u);  // not a number: default
  EXPECT_EQ(c.extractDialogWidth, 0);
  EXPECT_EQ(c.extractPathWidth, 420);
  EXPECT_TRUE(c.selfDelete);
  ASSERT_EQ(c.shortcuts.size(), 2u);
  const sfxcore::Shortcut& s = c.shortcuts[0];
  EXPECT_EQ(s.place, 'D');
  EXPECT_TRUE(s.currentUser);
  EXPECT_EQ(s.srcFile, "%T\\bin\\demo.exe");
  EXPECT_EQ(s.desc, "Demo program");
  EXPECT_EQ(s.name, "Demo");
  EXPECT_EQ(s.workDir, "%T\\bin");
  EXPECT_EQ(s.icon, "");
  EXPECT_EQ(c.shortcuts[1].place, 'P');
  EXPECT_FALSE(c.shortcuts[1].currentUser);
  EXPECT_EQ(c.shortcuts[1].destSubDir, "Demo");
  EXPECT_EQ(c.shortcuts[1].name, "Read me");
  // NotAKey is ignored, but listed for printing.
  EXPECT_EQ(c.entries.size(), 15u);
}

TEST(Block, DefaultsAndLfLineEnds) {
  sfxcore::Config c = sfxcore::ParseConfig("ErrorTitle=\"出错\"\nGUIMode=\"7\"\nHelpText=\"a\\b \\\\ c\"\n");
  EXPECT_EQ(c.title, "Tarvelo");
  EXPECT_EQ(c.errorTitle, "出错");
  EXPECT_EQ(c.guiMode, 0);
  EXPECT_EQ(c.helpText, "a\\b \\ c");  // a lone backslash stays
  EXPECT_TRUE(c.installPath.empty());
  sfxcore::Config none = sfxcore::ParseConfig("");
  EXPECT_TRUE(none.entries.empty());
  EXPECT_EQ(none.errorTitle, "Tarvelo");
}

bool Env(void*, const std::string& name, std::string* value) {
  static const std::map<std::string, std::string> kEnv = {{"PROGRAMFILES", "C:\\Program Files"}, {"TEMP", "C:\\Tmp"}};
  auto it = kEnv.find(name);
  if (it == kEnv.end()) return false;
  *value = it->second;
  return true;
}

struct ExpandCase {
  const char* value;
  bool withDir;
  const char* expected;
};

void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.value; }

class Expansion : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(Expansion, Expands) {
  std::string dir = "D:\\Inst";
  EXPECT_EQ(sfxcore::ExpandValue(GetParam().value, Env, nullptr, GetParam().withDir ? &dir : nullptr),
            GetParam().expected);
}

const ExpandCase kExpand[] = {
    {"%PROGRAMFILES%\\Demo\\App", false, "C:\\Program Files\\Demo\\App"},
    {"%T\\bin", true, "D:\\Inst\\bin"},
    {"%T\\bin", false, "%T\\bin"},
    {"%TEMP%\\x", true, "C:\\Tmp\\x"},              // a defined variable wins over %T
    {"%UNDEFINED%\\%T", true, "%UNDEFINED%\\D:\\Inst"},
    {"%T%PROGRAMFILES%", true, "D:\\InstC:\\Program Files"},
    {"100%", true, "100%"},
    {"%%", true, "%%"},
};
INSTANTIATE_TEST_SUITE_P(Values, Expansion, ::testing::ValuesIn(kExpand));

TEST(Expansion, ShortcutPathsFromTheBlockNameTheInstallDir) {
  sfxcore::Config c = sfxcore::ParseConfig(kBlock);
  std::string dir = "D:\\Inst";
  EXPECT_EQ(sfxcore::ExpandValue(c.shortcuts[0].srcFile, Env, nullptr, &dir), "D:\\Inst\\bin\\demo.exe");
  EXPECT_EQ(sfxcore::ExpandValue(c.shortcuts[0].workDir, Env, nullptr, &dir), "D:\\Inst\\bin");
  EXPECT_EQ(sfxcore::ExpandValue(c.installPath, Env, nullptr, nullptr), "C:\\Program Files\\Demo\\App");
}

// The tool prints the block after unescaping.
TEST(Block, PrintConfigFromAnInstaller) {
  TempDir tmp;
  std::string archive = Write7z({Item{u"a.txt", "x", false}}).Flat();
  WriteFile(tmp / "setup.exe", Installer("Title=\"T\"\r\nInstallPath=\"C:\\\\x\"\r\n", archive));
  std::string out;
  ASSERT_EQ(Unsfx(Quote((tmp / "setup.exe").string()) + " --print-config", &out), 0) << out;
  EXPECT_EQ(out, "Title = T\nInstallPath = C:\\x\n");
}

// Keeps its bytes alive for the reader.
struct MemoryFile : std::string, sfxcore::MemoryInput {
  explicit MemoryFile(std::string b) : std::string(std::move(b)), sfxcore::MemoryInput(data(), size()) {}
};

struct LocateCase {
  const char* label;
  std::string bytes;
  int code;
  std::uint64_t offset;
  bool hasBlock;
};

void PrintTo(const LocateCase& c, std::ostream* os) { *os << c.label; }

class Locate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(Locate, FindsBlockAndArchive) {
  MemoryFile f(GetParam().bytes);
  sfxcore::Located loc;
  sfxcore::Result r = sfxcore::LocateArchive(f, &loc);
  EXPECT_EQ(r.exitCode(), GetParam().code) << r;
  if (r.ok()) {
    EXPECT_EQ(loc.archiveOffset, GetParam().offset);
    EXPECT_EQ(loc.hasBlock, GetParam().hasBlock);
  }
}

std::string Arc() { return Write7z({Item{u"a.txt", "x", false}}).Flat(); }
std::string Mod() { return FakeModule(); }
std::string Block() { return ";!@Install@!UTF-8!\r\nTitle=\"x\"\r\n;!@InstallEnd@!"; }

const LocateCase kLocate[] = {
    {"BareArchive", Arc(), 0, 0, false},
    {"ModuleAndArchive", Mod() + Arc(), 0, 0x400, false},
    {"ModuleBlockArchive", Mod() + Block() + Arc(), 0, 0x400 + Block().size(), true},
    {"PaddingBeforeBlock", Mod() + std::string(1000, '\0') + Block() + Arc(), 0, 0x400 + 1000 + Block().size(), true},
    {"BlockBeyondTheWindow", Mod() + std::string(1 << 20, '\0') + Block() + Arc(), 2, 0, false},
    {"NoEndMarker", Mod() + ";!@Install@!UTF-8!\r\nTitle=\"x\"\r\n" + Arc(), 2, 0, false},
    {"NoArchiveAfterBlock", Mod() + Block() + "not an archive", 2, 0, false},
    {"ModuleOnly", Mod(), 2, 0, false},
    {"NotAProgram", std::string("hello world, this is just text"), 2, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Installer, Locate, ::testing::ValuesIn(kLocate),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Text, Utf16RoundTripKeepsLoneSurrogates) {
  std::u16string w = u"a\u4E2D\U0001F600";
  w += static_cast<char16_t>(0xD800);
  w += u"z";
  EXPECT_EQ(sfxcore::Utf8ToUtf16(sfxcore::Utf16ToUtf8(w)), w);
  EXPECT_EQ(sfxcore::Utf16ToUtf8(u"\u4E2D"), "中");
}

}  // namespace
