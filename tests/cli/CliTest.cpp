#include <gtest/gtest.h>
#include <sys/stat.h>

#include "SfxTestKit.h"
#include "TestKit.h"
#include "pipeline/SettingsJson.h"
#include "config/ConfigBlock.h"
#include "config/Defaults.h"
#include "config/SettingsFields.h"
#include "output/LanguageStep.h"

namespace tarvelo {
namespace {

using testkit::Quote;
using testkit::ReadFile;
using testkit::ScratchDir;
using testkit::WriteFile;

using testkit::builder::Cli;
using Result = testkit::builder::CliResult;

// What tarvelo-cli takes for a field left out: every text empty (the
// module's own, in the end user's language), the dialogs shown, every flag.
InstallerSettings CliDefaults() {
  InstallerSettings s;
  s.Display = true;
  s.GuiFlags = 191;
  return s;
}

const char* kEveryField = R"({
  "ArchiveFile": "in.7z", "SfxFile": "out.exe", "ExtractDir": "%PROGRAMFILES%\\Demo",
  "Display": false, "SelfDelete": true, "RunPrograms": ["a.exe", "", "b\\c.exe"],
  "ExtractDlgWidth": -5, "PathDlgWidth": 300, "Title": "标题", "BeginPrompt": "一\r\n二",
  "ExtractPathText": "c", "ExtractPathTitle": "d", "ExtractTitle": "e", "ExtractDialogText": "f",
  "ExtractDialogCancelText": "g", "CancelPrompt": "h", "ErrorTitle": "i", "FinishMessage": "j",
  "HelpMessage": "k", "GuiFlags": 128,
  "Shortcuts": [{"DestDirType": 3, "DestDirIsAllUser": true, "SrcFile": "%T\\a.exe", "CmdLine": "-x",
                 "DestSubDir": "Sub", "Desc": "描述", "Name": "N", "WorkDir": "%T"},
                {"DestDirType": -1, "Name": "unused"}],
  "IconFileName": "i.ico", "ResHackerExeFile": "rh"
})";

InstallerSettings EveryFieldRecord() {
  InstallerSettings s;
  s.ArchiveFile = "in.7z";
  s.SfxFile = "out.exe";
  s.ExtractDir = "%PROGRAMFILES%\\Demo";
  s.SelfDelete = true;
  s.RunPrograms = {"a.exe", "", "b\\c.exe"};
  s.ExtractDlgWidth = -5;
  s.PathDlgWidth = 300;
  s.Title = "标题";
  s.BeginPrompt = "一\r\n二";
  s.ExtractPathText = "c";
  s.ExtractPathTitle = "d";
  s.ExtractTitle = "e";
  s.ExtractDialogText = "f";
  s.ExtractDialogCancelText = "g";
  s.CancelPrompt = "h";
  s.ErrorTitle = "i";
  s.FinishMessage = "j";
  s.HelpMessage = "k";
  s.GuiFlags = 128;
  s.Shortcuts[0] = {3, true, "%T\\a.exe", "-x", "Sub", "描述", "N", "%T"};
  s.Shortcuts[1].DestDirType = -1;
  s.Shortcuts[1].Name = "unused";
  s.IconFileName = "i.ico";
  s.ResHackerExeFile = "rh";
  return s;
}

// Whether `f`'s member differs between the two records.
template <class Record>
bool Differs(const FieldOf<Record>& f, const Record& a, const Record& b) {
  switch (f.kind) {
    case FieldKind::Path:
    case FieldKind::Text: return a.*f.text != b.*f.text;
    case FieldKind::Flag: return a.*f.flag != b.*f.flag;
    case FieldKind::Number: return a.*f.number != b.*f.number;
    case FieldKind::List: return a.*f.list != b.*f.list;
    case FieldKind::Shortcuts: return a.*f.shortcuts != b.*f.shortcuts;
  }
  return false;
}

TEST(CliSettings, EveryFieldReachesTheRecord) {
  EXPECT_EQ(pipeline::ParseSettingsJson(kEveryField, CodePage::Utf8(), CodePage::Utf8()), EveryFieldRecord());
  // Every row of the table, a slot's too, is in the sample and away from its default,
  // so a row added to the table and not here fails.
  for (const SettingsField& f : kSettingsFields) {
    EXPECT_NE(std::string(kEveryField).find('"' + std::string(f.name) + "\":"), std::string::npos) << f.name;
    EXPECT_TRUE(Differs(f, EveryFieldRecord(), CliDefaults())) << f.name;
  }
  for (const SlotField& f : kShortcutFields) {
    EXPECT_NE(std::string(kEveryField).find('"' + std::string(f.name) + "\":"), std::string::npos) << f.name;
    EXPECT_TRUE(Differs(f, EveryFieldRecord().Shortcuts[0], ShortcutSlot{})) << f.name;
  }
}

TEST(CliSettings, TextsGoToTheCodePagePathsStayFileNames) {
  auto s = pipeline::ParseSettingsJson(R"({"Title": "安装", "SfxFile": "安装.exe"})", CodePage("GBK"), CodePage::Utf8());
  EXPECT_EQ(s.Title, "\xB0\xB2\xD7\xB0");
  EXPECT_EQ(s.SfxFile, "安装.exe");
}

TEST(CliSettings, LeftOutTextsAreEmptyNotTheWindowsChineseDefaults) {
  EXPECT_EQ(pipeline::ParseSettingsJson("{}", CodePage::Utf8(), CodePage::Utf8()), CliDefaults());
  // A code page without Chinese needs no text given.
  EXPECT_EQ(pipeline::ParseSettingsJson("{}", CodePage("CP1252"), CodePage::Utf8()), CliDefaults());
  EXPECT_NE(CliDefaults(), DefaultInstallerSettings(CodePage::Utf8()));
  InstallerSettings expected = CliDefaults();
  expected.Title = "Given";
  expected.FinishMessage = "完成";
  expected.Shortcuts[1].Name = "x";
  EXPECT_EQ(pipeline::ParseSettingsJson(R"({"Title": "Given", "FinishMessage": "完成", "Shortcuts": [{}, {"Name": "x"}]})", CodePage::Utf8(),
                                   CodePage::Utf8()),
            expected);
}

TEST(CliSettings, ErrorsNameTheField) {
  const struct {
    const char* json;
    const char* codepage;
    const char* message;
  } cases[] = {
      {R"({"Bogus": 1})", "UTF-8", "field Bogus: unknown field"},
      {R"({"Display": "yes"})", "UTF-8", "field Display: expected true or false, found a string"},
      {R"({"GuiFlags": 1.5})", "UTF-8", "field GuiFlags: expected a whole number"},
      {R"({"PathDlgWidth": 3000000000})", "UTF-8", "field PathDlgWidth: expected -32768 to 32767, found 3000000000"},
      {R"({"Title": null})", "UTF-8", "field Title: expected a string, found null"},
      {R"({"RunPrograms": "a.exe"})", "UTF-8", "field RunPrograms: expected an array"},
      {R"({"RunPrograms": ["a", 2]})", "UTF-8", "field RunPrograms[1]: expected a string"},
      {R"({"Shortcuts": [{}, {"Nme": "x"}]})", "UTF-8", "field Shortcuts[1].Nme: unknown field"},
      {R"({"Shortcuts": [1]})", "UTF-8", "field Shortcuts[0]: expected an object"},
      {R"({"Shortcuts": [{},{},{},{},{},{}]})", "UTF-8", "field Shortcuts: at most 5 shortcuts, found 6"},
      {R"({"Shortcuts": [{"DestDirIsAllUser": 1}]})", "UTF-8", "field Shortcuts[0].DestDirIsAllUser"},
      {R"({"FinishMessage": "完成"})", "CP1252", "field FinishMessage: the character \"完\""},
      {R"([1])", "UTF-8", "expected a JSON object, found an array"},
      {R"({"Title": )", "UTF-8", "not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      pipeline::ParseSettingsJson(c.json, CodePage(c.codepage), CodePage::Utf8());
      ADD_FAILURE() << "accepted";
    } catch (const pipeline::SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Strict reading: a key twice at any depth, and each number outside its
// row's range, refused naming the field; the edges of every range taken.
TEST(CliSettings, KeysTwiceAndNumbersOutOfRangeAreRefused) {
  const struct {
    const char* json;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {R"({"Title": "a", "Title": "b"})", "field Title: given twice"},
      {R"({"Title": "a", "Tit\u006ce": "b"})", "field Title: given twice"},
      {R"({"Shortcuts": [{}, {"Name": "a", "Desc": "d", "Name": "b"}]})", "field Shortcuts[1].Name: given twice"},
      {R"({"Shortcuts": [{"Name": "a"}], "Shortcuts": []})", "field Shortcuts: given twice"},
      {R"({"Level": 3, "Level": 3})", "field Level: given twice"},
      {R"({"ProductName": "a", "ProductName": "a"})", "field ProductName: given twice"},
      {R"({"Name": "a", "Name": "a"})", "field Name: given twice"},  // reported before it is unknown
      {R"({"GuiFlags": -1})", "field GuiFlags: expected a sum of the bits 1, 2, 4, 8, 16, 32 and 128 (0 to 191), found -1"},
      {R"({"GuiFlags": 192})", "field GuiFlags: expected a sum of the bits 1, 2, 4, 8, 16, 32 and 128 (0 to 191), found 192"},
      {R"({"GuiFlags": 64})", "field GuiFlags: expected a sum of the bits 1, 2, 4, 8, 16, 32 and 128 (0 to 191), found 64"},
      {R"({"GuiFlags": 4294967487})", "field GuiFlags: expected a sum of the bits"},
      {R"({"ExtractDlgWidth": 32768})", "field ExtractDlgWidth: expected -32768 to 32767, found 32768"},
      {R"({"PathDlgWidth": -32769})", "field PathDlgWidth: expected -32768 to 32767, found -32769"},
      {R"({"Shortcuts": [{"DestDirType": 4}]})", "field Shortcuts[0].DestDirType: expected -1 to 3, found 4"},
      {R"({"Shortcuts": [{}, {"DestDirType": -2}]})", "field Shortcuts[1].DestDirType: expected -1 to 3, found -2"},
      {R"({"Level": 10})", "field Level: expected 0 to 9, found 10"},
      {R"({"Level": -1})", "field Level: expected 0 to 9, found -1"},
      {R"({"GuiFlags": 0, "ExtractDlgWidth": -32768, "PathDlgWidth": 32767, "Level": 0})", nullptr},
      {R"({"GuiFlags": 191, "Level": 9, "Shortcuts": [{"DestDirType": -1}, {"DestDirType": 3}]})", nullptr},
      {R"({"GuiFlags": 173, "Shortcuts": [{"Name": "a"}, {"Name": "a"}]})", nullptr},  // equal keys, two objects
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    pipeline::PipelineSettings pipeline;
    try {
      pipeline::ParseSettingsJson(c.json, CodePage::Utf8(), CodePage::Utf8(), pipeline);
      if (c.message) ADD_FAILURE() << "accepted";
    } catch (const pipeline::SettingsError& e) {
      if (!c.message)
        ADD_FAILURE() << e.what();
      else
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  pipeline::VersionFields fields;
  EXPECT_THROW(pipeline::ParseVersionInfoJson(R"({"CompanyName": "A", "CompanyName": "B"})", fields), pipeline::SettingsError);
  // Refused at read: the block is never printed with a value the module would misread.
  ScratchDir dir;
  WriteFile(dir / "s.json", R"({"GuiFlags": -1})");
  Result r = Cli(dir, "--settings " + Quote(dir / "s.json") + " --print-block");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("s.json: field GuiFlags: expected a sum of the bits"), std::string::npos) << r.err;
}

TEST(Cli, PrintBlockWritesExactlyTheBlockAndNoFile) {
  ScratchDir dir;
  WriteFile(dir / "s.json", kEveryField);
  Result r = Cli(dir, "--settings " + Quote(dir / "s.json") + " --output " + Quote(dir / "never.exe") + " --print-block");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, BuildConfigBlock(EveryFieldRecord(), CodePage::Utf8()));
  EXPECT_FALSE(std::filesystem::exists(dir / "never.exe"));

  r = Cli(dir, "--print-block");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, BuildConfigBlock(CliDefaults(), CodePage::Utf8()));
  // No question before installing, no message after: those exist only when set.
  EXPECT_EQ(r.out.find("BeginPrompt"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("FinishMessage"), std::string::npos) << r.out;
}

TEST(Cli, CodePageOptionReachesTheBlock) {
  ScratchDir dir;
  WriteFile(dir / "s.json", R"({"Title": "安装", "ExtractDir": "C:\\俓\\x"})");
  Result r = Cli(dir, "--codepage 936 --settings " + Quote(dir / "s.json") + " --print-block");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Title=\"安装\"\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("InstallPath=\"C:\\\\俓\\x\"\r\n"), std::string::npos) << r.out;
}

TEST(Cli, WritesTheInstallerAndShowsProgress) {
  ScratchDir dir;
  std::string archive = testkit::Make7z(dir, "a.7z", {{"big.bin", testkit::NoiseBytes(300000)}});
  WriteFile(dir / "s.json", R"({"Title": "演示", "RunPrograms": ["setup.exe"]})");
  Result r = Cli(dir, "--settings " + Quote(dir / "s.json") + " --archive " + Quote(archive) + " --output " +
                          Quote(dir / "setup.exe"));
  ASSERT_EQ(r.code, 0) << r.err;
  // English for scripts; a line per step and per 5% at most when standard error is a file.
  const auto size = std::filesystem::file_size(archive);
  EXPECT_EQ(r.err, "writing the installer\nwriting the installer " + std::to_string(131072 * 100 / size) +
                       "%\nwriting the installer " + std::to_string(262144 * 100 / size) +
                       "%\nwriting the installer 100%\n");
  InstallerSettings expected = CliDefaults();
  expected.Title = "演示";
  expected.RunPrograms = {"setup.exe"};
  // The module with every language's texts (the default), the block, the archive.
  EXPECT_EQ(ReadFile(dir / "setup.exe"),
            ModuleWithLanguages(ReadFile(testkit::BinPath("tarvelo-sfx.exe")), sfxwords::kAllLanguages) +
                BuildConfigBlock(expected, CodePage::Utf8()) + ReadFile(archive));

  // Chinese only when the locale asks for it, as tarvelo-unsfx decides.
  r = Cli(dir, "--archive " + Quote(archive) + " --output " + Quote(dir / "zh.exe"), testkit::builder::RunAs::Us,
          "LC_ALL=zh_CN.UTF-8");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.rfind("正在写入安装程序\n", 0), 0u) << r.err;

  r = Cli(dir, "--quiet --archive " + Quote(archive) + " --output " + Quote(dir / "quiet.exe"));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// The languages a settings file names are those --languages names; the
// option, when given, wins; an unknown tag is refused before anything is written.
TEST(Cli, LanguagesFromTheSettingsFileOrTheOption) {
  ScratchDir dir;
  const std::string archive = testkit::Make7z(dir, "a.7z", {{"a.txt", "hello"}});
  WriteFile(dir / "ja.json", R"({"Languages": "ja"})");
  WriteFile(dir / "bad.json", R"({"Languages": "ja,xx"})");
  const std::string common = " --archive " + Quote(archive) + " --quiet --output ";
  const auto build = [&](const std::string& args, const std::string& out) {
    const Result r = Cli(dir, args + common + Quote(dir / out));
    EXPECT_EQ(r.code, 0) << args << ": " << r.err;
    return ReadFile(dir / out);
  };
  const std::string fromFile = build("--settings " + Quote(dir / "ja.json"), "file.exe");
  EXPECT_EQ(fromFile, build("--languages ja", "option.exe"));
  EXPECT_NE(fromFile, build("", "all.exe"));
  EXPECT_EQ(build("--settings " + Quote(dir / "ja.json") + " --languages all", "both.exe"), ReadFile(dir / "all.exe"));
  const Result r = Cli(dir, "--settings " + Quote(dir / "bad.json") + common + Quote(dir / "bad.exe"));
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("xx"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.exe"));
}

TEST(Cli, ExitCodesAndOneLineErrors) {
  ScratchDir dir;
  WriteFile(dir / "bad.json", R"({"Bogus": true})");
  WriteFile(dir / "huge.json", "{\"Title\": \"" + std::string(5 << 20, 'x') + "\"}");
  ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  std::string archive = testkit::Make7z(dir, "a.7z", {{"x", "y"}});
  const struct {
    std::string args;
    int code;
    std::string message;
  } cases[] = {
      {"--frobnicate", 1, "unknown argument --frobnicate"},
      {"--settings", 1, "--settings needs a value"},
      {"--settings " + Quote(dir / "none.json"), 1, "cannot read the settings file"},
      {"--settings " + Quote(dir / "bad.json"), 1, "bad.json: field Bogus: unknown field"},
      {"--settings /dev/zero --print-block", 1, "/dev/zero: cannot read the settings file /dev/zero: not a regular file"},
      {"--settings " + Quote(dir / "fifo.json"), 1, "not a regular file"},
      {"--settings " + Quote(dir / "huge.json"), 1, "larger than 4 MiB"},
      {"--codepage NOPE --print-block", 1, "unknown code page: NOPE"},
      {"--output " + Quote(dir / "o.exe"), 1, "no archive given"},
      {"--archive " + Quote(dir / "missing.7z") + " --output " + Quote(dir / "o.exe"), 2, "missing.7z"},
      {"--archive " + Quote(archive) + " --output " + Quote(dir / "no/such/dir.exe"), 2,
       "the output folder " + (dir / "no/such") + " does not exist"},
      {"--archive " + Quote(archive) + " --output " + Quote(archive), 2, "its own archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = Cli(dir, "-q " + c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(Cli(dir, "--help").code, 0);
}

TEST(Cli, RefusesAnInstallerTheModuleCouldNotRunAndWritesNothing) {
  ScratchDir dir;
  const std::string text = testkit::NoiseBytes(20000);
  const std::string good = testkit::Make7z(dir, "good.7z", {{"a.txt", text}});
  WriteFile(dir / "notes.txt", "not an archive");
  ASSERT_EQ(mkfifo((dir / "fifo.7z").c_str(), 0600), 0);
  sfxtest::Write7z({{u"../evil.txt", "x"}}).WriteTo(dir / "dotdot.7z");
  const struct {
    std::string archive;
    std::string json;
    std::string message;
  } cases[] = {
      {dir / "fifo.7z", "{}", "fifo.7z is a FIFO, not a regular file"},
      {"/dev/zero", "{}", "/dev/zero is a device"},
      {dir / "notes.txt", "{}", "notes.txt is not a 7z archive"},
      {testkit::Make7z(dir, "ppmd.7z", {{"a.txt", text}}, "-m0=PPMd"), "{}", "PPM"},
      {testkit::Make7z(dir, "bzip2.7z", {{"a.txt", text}}, "-m0=BZip2"), "{}", "BZip2"},
      {testkit::Make7z(dir, "aes.7z", {{"a.txt", text}}, "-pX -mhe=on"), "{}", "7zAES"},
      {dir / "dotdot.7z", "{}", "evil.txt"},
      {good, R"({"Title": "Setup\r\nRunProgram=\"calc.exe"})", "field Title: it holds a line break followed by Name=\""},
      {good, R"({"ExtractDir": "C:\\a\\\\b"})", "field ExtractDir: it holds a doubled backslash"},
      {good, R"({"Shortcuts": [{"SrcFile": "a.exe", "Name": ";!@InstallEnd@!"}]})", "field Shortcuts[0].Name: it holds the block's end marker"},
  };
  for (bool existed : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.archive + " " + c.json + (existed ? " over an existing file" : ""));
      const std::string out = dir / "setup.exe";
      std::filesystem::remove(out);
      if (existed) WriteFile(out, "the user's file");
      WriteFile(dir / "s.json", c.json);
      Result r = Cli(dir, "--settings " + Quote(dir / "s.json") + " --archive " + Quote(c.archive) + " --output " + Quote(out));
      EXPECT_EQ(r.code, 2);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      if (existed)
        EXPECT_EQ(ReadFile(out), "the user's file");
      else
        EXPECT_FALSE(std::filesystem::exists(out));
    }
  }
}

}  // namespace
}  // namespace tarvelo
