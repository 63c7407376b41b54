#include <gtest/gtest.h>

#include "config/CodePage.h"
#include "config/ConfigBlock.h"
#include "config/Defaults.h"

namespace tarvelo {
namespace {

const CodePage& Utf8() { return CodePage::Utf8(); }

InstallerSettings WorkedExample() {
  InstallerSettings s;
  s.ExtractDir = "%PROGRAMFILES%\\Demo\\App";
  s.Display = true;
  s.RunPrograms = {"tools\\bin\\setup.cmd /quiet", "", "notes.txt"};
  s.ExtractDlgWidth = 420;
  s.Title = "Demo Setup";
  s.ExtractPathText = "Destination folder:";
  s.ExtractTitle = "Demo Setup";
  s.ExtractDialogText = "Extracting, please wait...";
  s.ErrorTitle = "Demo Setup error";
  s.FinishMessage = "Installation complete.";
  s.GuiFlags = 173;
  s.Shortcuts[0] = {0, false, "%T\\bin\\demo.exe", "", "", "Demo program", "Demo", "%T\\bin"};
  s.Shortcuts[2] = {2, true, "%T\\readme.txt", "", "Demo", "", "Read me", ""};
  s.Shortcuts[3].Name = "Ignored";
  return s;
}

TEST(ConfigBlock, WorkedExampleByteForByte) {
  const std::string expected =
      ";!@Install@!UTF-8!\r\n"
      "InstallPath=\"%PROGRAMFILES%\\\\Demo\\App\"\r\n"
      "GUIMode=\"1\"\r\n"
      "RunProgram=\"tools\\\\bin\\setup.cmd /quiet\"\r\n"
      "RunProgram=\"\"\r\n"
      "RunProgram=\"notes.txt\"\r\n"
      "ExtractDialogWidth=\"420\"\r\n"
      "Title=\"Demo Setup\"\r\n"
      "ExtractPathText=\"Destination folder:\"\r\n"
      "ExtractTitle=\"Demo Setup\"\r\n"
      "ExtractDialogText=\"Extracting, please wait...\"\r\n"
      "ErrorTitle=\"Demo Setup error\"\r\n"
      "FinishMessage=\"Installation complete.\"\r\n"
      "GUIFlags=\"173\"\r\n"
      "Shortcut=\"Du,{%%T\\\\bin\\demo.exe},{},{},{Demo program},{Demo},{%T\\bin},{}\"\r\n"
      "Shortcut=\"P,{%%T\\\\readme.txt},{},{Demo},{},{Read me},{},{}\"\r\n"
      ";!@InstallEnd@!";
  std::string block = BuildConfigBlock(WorkedExample(), Utf8());
  EXPECT_EQ(block.size(), 552u);
  EXPECT_EQ(block, expected);
}

TEST(ConfigBlock, MinimalBlockIs48Bytes) {
  std::string block = BuildConfigBlock(InstallerSettings{}, Utf8());
  EXPECT_EQ(block, ";!@Install@!UTF-8!\r\nGUIMode=\"2\"\r\n;!@InstallEnd@!");
  EXPECT_EQ(block.size(), 48u);
}

// The block's body between the start line and the end marker.
std::string Body(const InstallerSettings& s) {
  std::string block = BuildConfigBlock(s, Utf8());
  const std::string head = ";!@Install@!UTF-8!\r\n";
  const std::string tail = ";!@InstallEnd@!";
  EXPECT_EQ(block.substr(0, head.size()), head);
  EXPECT_EQ(block.substr(block.size() - tail.size()), tail);
  EXPECT_EQ(block.substr(block.size() - tail.size() - 2, 2), "\r\n");
  return block.substr(head.size(), block.size() - head.size() - tail.size());
}

struct LineCase {
  const char* name;
  void (*fill)(InstallerSettings&);
  const char* body;
};

const LineCase kLineCases[] = {
    {"InstallPathFirstBackslashOnly", [](InstallerSettings& s) { s.ExtractDir = "C:\\Program Files\\Demo"; },
     "InstallPath=\"C:\\\\Program Files\\Demo\"\r\nGUIMode=\"2\"\r\n"},
    {"PercentSignsOfInstallPathStay", [](InstallerSettings& s) { s.ExtractDir = "%SYSTEMDRIVE%\\"; },
     "InstallPath=\"%SYSTEMDRIVE%\\\\\"\r\nGUIMode=\"2\"\r\n"},
    {"SelfDelete", [](InstallerSettings& s) { s.SelfDelete = true; }, "GUIMode=\"2\"\r\nSelfDelete=\"1\"\r\n"},
    {"RunProgramWithoutBackslashUnchanged", [](InstallerSettings& s) { s.RunPrograms = {"setup.exe /S", ""}; },
     "GUIMode=\"2\"\r\nRunProgram=\"setup.exe /S\"\r\nRunProgram=\"\"\r\n"},
    {"NegativeWidthAndZeroWidth",
     [](InstallerSettings& s) {
       s.ExtractDlgWidth = 0;
       s.PathDlgWidth = -5;
     },
     "GUIMode=\"2\"\r\nExtractPathWidth=\"-5\"\r\n"},
    {"SpaceTitleIsWritten", [](InstallerSettings& s) { s.Title = " "; }, "GUIMode=\"2\"\r\nTitle=\" \"\r\n"},
    {"QuoteAndLineBreakWrittenUnchanged", [](InstallerSettings& s) { s.BeginPrompt = "Go \"now\"?\r\n\\%x"; },
     "GUIMode=\"2\"\r\nBeginPrompt=\"Go \"now\"?\r\n\\%x\"\r\n"},
    {"TextsInFixedOrder",
     [](InstallerSettings& s) {
       s.HelpMessage = "k";
       s.FinishMessage = "j";
       s.ErrorTitle = "i";
       s.CancelPrompt = "h";
       s.ExtractDialogCancelText = "g";
       s.ExtractDialogText = "f";
       s.ExtractTitle = "e";
       s.ExtractPathTitle = "d";
       s.ExtractPathText = "c";
       s.BeginPrompt = "b";
       s.Title = "a";
     },
     "GUIMode=\"2\"\r\nTitle=\"a\"\r\nBeginPrompt=\"b\"\r\nExtractPathText=\"c\"\r\nExtractPathTitle=\"d\"\r\n"
     "ExtractTitle=\"e\"\r\nExtractDialogText=\"f\"\r\nExtractCancelText=\"g\"\r\nCancelPrompt=\"h\"\r\n"
     "ErrorTitle=\"i\"\r\nFinishMessage=\"j\"\r\nHelpText=\"k\"\r\n"},
    {"AllGuiFlags", [](InstallerSettings& s) { s.GuiFlags = sfxcore::kAllGuiFlags; }, "GUIMode=\"2\"\r\nGUIFlags=\"191\"\r\n"},
    {"UnusedSlotWithNameGivesNoLine", [](InstallerSettings& s) { s.Shortcuts[1].Name = "x"; }, "GUIMode=\"2\"\r\n"},
    {"SlotWithOnlySourceHasEmptyBraces", [](InstallerSettings& s) { s.Shortcuts[0].SrcFile = "a.exe"; },
     "GUIMode=\"2\"\r\nShortcut=\"Du,{a.exe},{},{},{},{},{},{}\"\r\n"},
    {"ShortcutBackslashFromWorkDirWhenSourceHasNone",
     [](InstallerSettings& s) {
       s.Shortcuts[0].SrcFile = "a.exe";
       s.Shortcuts[0].WorkDir = "%T\\bin\\x";
     },
     "GUIMode=\"2\"\r\nShortcut=\"Du,{a.exe},{},{},{},{},{%%T\\\\bin\\x},{}\"\r\n"},
    {"OnlyFirstPercentOfShortcutDoubled",
     [](InstallerSettings& s) {
       s.Shortcuts[4] = {3, true, "%T%", "%1", "", "", "", "%T"};
     },
     "GUIMode=\"2\"\r\nShortcut=\"T,{%%T%},{%1},{},{},{},{%T},{}\"\r\n"},
    {"NoPlaceCurrentUser",
     [](InstallerSettings& s) { s.Shortcuts[0] = {-1, false, "a", "", "", "", "", ""}; },
     "GUIMode=\"2\"\r\nShortcut=\"u,{a},{},{},{},{},{},{}\"\r\n"},
    {"NoPlaceAllUsers",
     [](InstallerSettings& s) { s.Shortcuts[0] = {-1, true, "a", "", "", "", "", ""}; },
     "GUIMode=\"2\"\r\nShortcut=\",{a},{},{},{},{},{},{}\"\r\n"},
    {"SlotsInOrderEachEscapedAlone",
     [](InstallerSettings& s) {
       s.Shortcuts[1] = {1, false, "b\\c\\d", "", "", "", "", ""};
       s.Shortcuts[0] = {0, true, "a\\b", "", "", "", "", ""};
     },
     "GUIMode=\"2\"\r\nShortcut=\"D,{a\\\\b},{},{},{},{},{},{}\"\r\nShortcut=\"Su,{b\\\\c\\d},{},{},{},{},{},{}\"\r\n"},
};

class LineRules : public testing::TestWithParam<LineCase> {};

TEST_P(LineRules, Body) {
  InstallerSettings s;
  GetParam().fill(s);
  EXPECT_EQ(Body(s), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(ConfigBlock, LineRules, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigBlock, ShortcutTypeCodes) {
  const struct {
    int type;
    bool allUsers;
    const char* code;
  } cases[] = {{0, false, "Du"}, {0, true, "D"}, {1, false, "Su"}, {1, true, "S"}, {2, false, "Pu"},
               {2, true, "P"},   {3, false, "Tu"}, {3, true, "T"},  {-1, false, "u"}, {-1, true, ""},
               {4, false, "u"},  {INT32_MIN, true, ""}};
  for (const auto& c : cases) EXPECT_EQ(ShortcutTypeCode(c.type, c.allUsers), c.code) << c.type << c.allUsers;
}

TEST(ConfigBlock, GbkTextBecomesUtf8) {
  CodePage gbk("GBK");
  InstallerSettings s;
  s.Title = "\xB0\xB2\xD7\xB0";  // 安装
  std::string block = BuildConfigBlock(s, gbk);
  EXPECT_NE(block.find("Title=\"\xE5\xAE\x89\xE8\xA3\x85\"\r\n"), std::string::npos);
}

TEST(ConfigBlock, GbkTrailByteIsNotABackslash) {
  // 俓 is 82 5C in GBK: its second byte must not be taken for the first backslash.
  CodePage gbk("GBK");
  InstallerSettings s;
  s.ExtractDir = "C:\x82\x5C\\App\\Sub";
  s.RunPrograms = {"\x82\x5C\\run.exe"};
  s.Shortcuts[0].SrcFile = "%T\x82\x5C\\a.exe";
  std::string block = BuildConfigBlock(s, gbk);
  EXPECT_NE(block.find("InstallPath=\"C:\xE4\xBF\x93\\\\App\\Sub\"\r\n"), std::string::npos) << block;
  EXPECT_NE(block.find("RunProgram=\"\xE4\xBF\x93\\\\run.exe\"\r\n"), std::string::npos) << block;
  EXPECT_NE(block.find("Shortcut=\"Du,{%%T\xE4\xBF\x93\\\\a.exe},{},{},{},{},{},{}\"\r\n"), std::string::npos)
      << block;
}

TEST(ConfigBlock, SameSettingsSameBytes) {
  InstallerSettings s = WorkedExample();
  EXPECT_EQ(BuildConfigBlock(s, Utf8()), BuildConfigBlock(s, Utf8()));
  InstallerSettings d = DefaultInstallerSettings(CodePage("GBK"));
  EXPECT_EQ(BuildConfigBlock(d, CodePage("GBK")), BuildConfigBlock(d, CodePage("GBK")));
}

TEST(ConfigBlock, DefaultsReadTheSameInEveryChinesePage) {
  // The window's defaults, held in GBK or in UTF-8, give one and the same block.
  std::string fromGbk = BuildConfigBlock(DefaultInstallerSettings(CodePage("GBK")), CodePage("GBK"));
  std::string fromUtf8 = BuildConfigBlock(DefaultInstallerSettings(Utf8()), Utf8());
  EXPECT_EQ(fromGbk, fromUtf8);
  EXPECT_NE(fromUtf8.find("BeginPrompt=\"即将执行 7-Zip 自解压文件，\r\n\r\n希望继续吗？(留空则无提示)\"\r\n"),
            std::string::npos);
  EXPECT_NE(fromUtf8.find("GUIFlags=\"191\"\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tarvelo
