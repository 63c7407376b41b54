// The builder's block against the module's own reader, and the check that
// refuses an installer the module could never run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string_view>

#include "SfxCore.h"
#include "SfxTestKit.h"
#include "TestKit.h"
#include "config/ConfigBlock.h"
#include "config/Defaults.h"
#include "output/InstallerCheck.h"

namespace tarvelo {
namespace {

using testkit::ScratchDir;
using Kind = InstallerProblem::Kind;

// Every field set, with texts that are awkward but mean what they say.
InstallerSettings Awkward() {
  InstallerSettings s;
  s.ExtractDir = "%PROGRAMFILES%\\Demo\\App";
  s.Display = true;
  s.SelfDelete = true;
  s.RunPrograms = {"tools\\bin\\setup.cmd /quiet \"a b\"", "", "\\\\server\\share\\run.exe", "notes.txt"};
  s.ExtractDlgWidth = 420;
  s.PathDlgWidth = 300;
  s.Title = "演示 \"Demo\" Setup";
  s.BeginPrompt = "即将安装，\r\n\r\n继续吗？\nTitle = \"not an entry\"";
  s.ExtractPathText = "C:\\x";
  s.ExtractPathTitle = " ";
  s.ExtractTitle = ";!@Install@!UTF-8!";
  s.ExtractDialogText = "正在解压，请稍候...";
  s.ExtractDialogCancelText = "取消";
  s.CancelPrompt = "Really \"cancel\"";
  s.ErrorTitle = "Error: 100%";
  s.FinishMessage = "Done\r\n";
  s.HelpMessage = "-y silent\r\n-o<dir>";
  s.GuiFlags = 173;
  s.Shortcuts[0] = {0, false, "%T\\bin\\demo.exe", "-x \"a b\"", "Sub\\Dir", "描述, with comma", "Demo {1}", "%T\\bin"};
  s.Shortcuts[2] = {2, true, "%T\\readme.txt", "", "Demo", "", "Read me", ""};
  s.Shortcuts[3].Name = "unused";
  s.Shortcuts[4] = {-1, false, "x.exe", "", "", "", "", ""};
  return s;
}

// The text between the markers, found as the module finds it.
std::string BlockText(const std::string& block) {
  std::size_t start = block.find(sfxcore::kStartMarker);
  std::size_t end = block.find(sfxcore::kEndMarker);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, block.size() - sfxcore::kEndMarker.size());
  start += sfxcore::kStartMarker.size();
  return block.substr(start, end - start);
}

TEST(BlockRoundTrip, TheModulesReaderReadsEveryValueTheBuilderWrote) {
  // The sample gives every key of the block a line, so a key added without it fails here.
  std::set<std::string_view> written;
  for (const BlockEntry& e : BlockEntries(Awkward())) written.insert(e.key);
  for (std::string_view key : sfxcore::key::kAll) EXPECT_TRUE(written.count(key)) << key;
  const sfxcore::Config c = sfxcore::ParseConfig(BlockText(BuildConfigBlock(Awkward(), CodePage::Utf8())));
  EXPECT_EQ(c.installPath, "%PROGRAMFILES%\\Demo\\App");
  EXPECT_EQ(c.guiMode, 1);
  EXPECT_TRUE(c.selfDelete);
  EXPECT_EQ(c.runPrograms, (std::vector<std::string>{"tools\\bin\\setup.cmd /quiet \"a b\"", "",
                                                      "\\\\server\\share\\run.exe", "notes.txt"}));
  EXPECT_EQ(c.extractDialogWidth, 420);
  EXPECT_EQ(c.extractPathWidth, 300);
  EXPECT_EQ(c.title, "演示 \"Demo\" Setup");
  EXPECT_EQ(c.beginPrompt, "即将安装，\r\n\r\n继续吗？\nTitle = \"not an entry\"");
  EXPECT_EQ(c.extractPathText, "C:\\x");
  EXPECT_EQ(c.extractPathTitle, " ");
  EXPECT_EQ(c.extractTitle, ";!@Install@!UTF-8!");
  EXPECT_EQ(c.extractDialogText, "正在解压，请稍候...");
  EXPECT_EQ(c.extractCancelText, "取消");
  EXPECT_EQ(c.cancelPrompt, "Really \"cancel\"");
  EXPECT_TRUE(c.hasErrorTitle);
  EXPECT_EQ(c.errorTitle, "Error: 100%");
  EXPECT_EQ(c.finishMessage, "Done\r\n");
  EXPECT_EQ(c.helpText, "-y silent\r\n-o<dir>");
  EXPECT_EQ(c.guiFlags, sfxcore::kGuiFlagPercentRight | sfxcore::kGuiFlagPercentUnderBar |
                            sfxcore::kGuiFlagVisualStyles | sfxcore::kGuiFlagOwnIcon | sfxcore::kGuiFlagPathDialog);
  ASSERT_EQ(c.shortcuts.size(), 3u);
  const sfxcore::Shortcut& a = c.shortcuts[0];
  EXPECT_EQ(a.place, 'D');
  EXPECT_TRUE(a.currentUser);
  EXPECT_EQ(a.srcFile, "%T\\bin\\demo.exe");
  EXPECT_EQ(a.cmdLine, "-x \"a b\"");
  EXPECT_EQ(a.destSubDir, "Sub\\Dir");
  EXPECT_EQ(a.desc, "描述, with comma");
  EXPECT_EQ(a.name, "Demo {1}");
  EXPECT_EQ(a.workDir, "%T\\bin");
  EXPECT_EQ(a.icon, "");
  const sfxcore::Shortcut& b = c.shortcuts[1];
  EXPECT_EQ(b.place, 'P');
  EXPECT_FALSE(b.currentUser);
  EXPECT_EQ(b.srcFile, "%T\\readme.txt");
  EXPECT_EQ(b.destSubDir, "Demo");
  EXPECT_EQ(b.name, "Read me");
  EXPECT_EQ(c.shortcuts[2].place, 0);
  EXPECT_TRUE(c.shortcuts[2].currentUser);
  EXPECT_EQ(c.shortcuts[2].srcFile, "x.exe");

  // GBK texts: a trail byte 0x5C is no backslash on either side.
  InstallerSettings gbk = DefaultInstallerSettings(CodePage("GBK"));
  gbk.ExtractDir = "C:\\\x82\x5C\\x";  // C:\俓\x
  gbk.Title = "\xB0\xB2\xD7\xB0";      // 安装
  const sfxcore::Config g = sfxcore::ParseConfig(BlockText(BuildConfigBlock(gbk, CodePage("GBK"))));
  EXPECT_EQ(g.installPath, "C:\\俓\\x");
  EXPECT_EQ(g.title, "安装");
  EXPECT_EQ(g.beginPrompt, "即将执行 7-Zip 自解压文件，\r\n\r\n希望继续吗？(留空则无提示)");
}

struct Archives {
  ScratchDir dir;
  std::string good = testkit::Make7z(dir, "good.7z", {{"app/a.txt", "hello"}, {"b.bin", testkit::NoiseBytes(5000)}});
};

Archives& Shared() {
  static Archives a;
  return a;
}

TEST(InstallerCheck, AcceptsWhatTheModuleReadsAsWritten) {
  for (InstallerSettings s : {Awkward(), DefaultInstallerSettings(CodePage::Utf8())}) {
    s.ArchiveFile = Shared().good;
    auto problem = CheckInstaller(s, CodePage::Utf8());
    EXPECT_FALSE(problem) << problem->message;
  }
  InstallerSettings gbk = DefaultInstallerSettings(CodePage("GBK"));
  gbk.ArchiveFile = Shared().good;
  gbk.ExtractDir = "C:\\\x82\x5C\\x";
  EXPECT_FALSE(CheckInstaller(gbk, CodePage("GBK")));
}

TEST(InstallerCheck, RefusesTextsTheModuleWouldReadDifferently) {
  const struct {
    const char* what;
    void (*set)(InstallerSettings&);
    Kind kind;
    const char* field;
    const char* says;
  } cases[] = {
      {"a Title that adds a RunProgram", [](InstallerSettings& s) { s.Title = "Setup\r\nRunProgram=\"calc.exe"; },
       Kind::ValueMisread, "Title", "line break followed by Name=\""},
      {"LF alone starts a line too", [](InstallerSettings& s) { s.FinishMessage = "ok\nGUIMode=\"0"; },
       Kind::ValueMisread, "FinishMessage", "line break"},
      {"a doubled backslash in a text", [](InstallerSettings& s) { s.BeginPrompt = "C:\\\\x"; }, Kind::ValueMisread,
       "BeginPrompt", "doubled backslash"},
      {"a second doubled backslash in the path", [](InstallerSettings& s) { s.ExtractDir = "C:\\a\\\\b"; },
       Kind::ValueMisread, "ExtractDir", "doubled backslash"},
      {"a run entry", [](InstallerSettings& s) { s.RunPrograms = {"a.exe", "a\\\\b\\\\c.exe"}; },
       Kind::ValueMisread, "RunPrograms[1]", "doubled backslash"},
      {"the end marker", [](InstallerSettings& s) { s.HelpMessage = "x;!@InstallEnd@!y"; }, Kind::ValueMisread,
       "HelpMessage", "end marker"},
      {"the end marker in a shortcut", [](InstallerSettings& s) { s.Shortcuts[1] = {0, false, "a", "", "", ";!@InstallEnd@!", "", ""}; },
       Kind::ValueMisread, "Shortcuts[1].Desc", "end marker"},
      {"a doubled percent sign in a shortcut",
       [](InstallerSettings& s) { s.Shortcuts[0] = {0, false, "%T\\a.exe", "50%%", "", "", "", ""}; },
       Kind::ValueMisread, "Shortcuts[0].CmdLine", "doubled percent"},
      {"braces that end a shortcut field", [](InstallerSettings& s) { s.Shortcuts[2] = {1, true, "a.exe", "", "", "x},{y", "", ""}; },
       Kind::ValueMisread, "Shortcuts[2].Desc", "braces"},
      {"a shortcut that adds one", [](InstallerSettings& s) { s.Shortcuts[0] = {0, false, "a.exe", "", "", "", "", "w\r\nShortcut=\"D,{evil.exe}"}; },
       Kind::ValueMisread, "Shortcuts[0].WorkDir", "line break"},
      {"GuiFlags below zero", [](InstallerSettings& s) { s.GuiFlags = -1; }, Kind::ValueMisread, "GuiFlags",
       "reads it as 0"},
      {"a block past the search window", [](InstallerSettings& s) { s.FinishMessage.assign(sfxcore::kSearchWindow, 'x'); },
       Kind::BlockTooLarge, "", "1048576"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InstallerSettings s = DefaultInstallerSettings(CodePage::Utf8());
    s.ArchiveFile = Shared().good;
    c.set(s);
    auto problem = CheckInstaller(s, CodePage::Utf8());
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, c.kind);
    EXPECT_EQ(problem->subject, c.field);
    EXPECT_NE(problem->message.find(c.says), std::string::npos) << problem->message;
    if (*c.field) {
      EXPECT_EQ(problem->message.rfind(std::string("field ") + c.field + ": ", 0), 0u) << problem->message;
    }
    EXPECT_EQ(problem->message.find('\n'), std::string::npos);
  }
}

TEST(InstallerCheck, RefusesArchivesTheModuleWouldRefuse) {
  ScratchDir dir;
  const std::string text = testkit::NoiseBytes(20000);
  testkit::WriteFile(dir / "notes.txt", "not an archive");
  testkit::WriteFile(dir / "empty.7z", "");
  ASSERT_EQ(mkfifo((dir / "fifo.7z").c_str(), 0600), 0);
  sfxtest::Write7z({{u"../evil.txt", "x"}}).WriteTo(dir / "dotdot.7z");
  const struct {
    std::string archive;
    Kind kind;
    const char* says;
  } cases[] = {
      {dir / "missing.7z", Kind::ArchiveUnreadable, "missing.7z"},
      {dir.path().string(), Kind::ArchiveNotAFile, "a folder"},
      {dir / "fifo.7z", Kind::ArchiveNotAFile, "a FIFO"},
      {"/dev/zero", Kind::ArchiveNotAFile, "a device"},
      {dir / "notes.txt", Kind::NotSevenZip, "not a 7z archive"},
      {dir / "empty.7z", Kind::NotSevenZip, "not a 7z archive"},
      {testkit::Make7z(dir, "ppmd.7z", {{"a.txt", text}}, "-m0=PPMd"), Kind::ArchiveRefused, "PPM"},
      {testkit::Make7z(dir, "bzip2.7z", {{"a.txt", text}}, "-m0=BZip2"), Kind::ArchiveRefused, "BZip2"},
      {testkit::Make7z(dir, "aes.7z", {{"a.txt", text}}, "-pX -mhe=on"), Kind::ArchiveRefused, "7zAES"},
      {testkit::Make7z(dir, "aes-data.7z", {{"a.txt", text}}, "-pX"), Kind::ArchiveRefused, "7zAES"},
      {dir / "dotdot.7z", Kind::ArchiveRefused, "evil.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    InstallerSettings s = DefaultInstallerSettings(CodePage::Utf8());
    s.ArchiveFile = c.archive;
    auto problem = CheckInstaller(s, CodePage::Utf8());
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, c.kind);
    EXPECT_EQ(problem->subject, c.archive);
    EXPECT_NE(problem->message.find(c.says), std::string::npos) << problem->message;
  }
}

}  // namespace
}  // namespace tarvelo
