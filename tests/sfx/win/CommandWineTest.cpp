// The module's commands, DLL loading, temporary folder and restart with
// rights under wine: folder names and values that hold cmd syntax stay one
// argument or are refused before anything is written; the image asks for
// System32 DLLs; the temporary folder is private; a target that says "access
// denied" gets one elevated restart, never a second.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <unistd.h>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

#include "WineHarness.h"
#include "WineSuite.h"

namespace {

using namespace wine_test;

const fs::path kBin = TARVELO_BIN_DIR;

class CommandTest : public WineTest {
 protected:
  void SetUp() override {
    WineTest::SetUp();
    if (HasFatalFailure()) return;
    setenv("TVL_PROBE_OUT", WinPath(Work("probe.txt")).c_str(), 1);
    setenv("TVL_SCRIPT_OUT", WinPath(Work("script.txt")).c_str(), 1);
    setenv("TVL_ARGV_OUT", WinPath(Work("argv.txt")).c_str(), 1);
  }


  // An archive with the probe programs and three scripts: run.cmd appends its
  // first argument, exactly as cmd hands it over, to %TVL_SCRIPT_OUT%;
  // args.cmd appends its first three, numbered; first.cmd leaves first.txt in
  // its folder. argv.exe records its arguments as a wide and as an ANSI
  // program reads them; obsolete.log is there to be deleted.
  fs::path MakeArchive() {
    fs::path tree = Work("tree");
    fs::create_directories(tree);
    fs::copy_file(kBin / "module-test-probe.exe", tree / "probe.exe", fs::copy_options::overwrite_existing);
    fs::copy_file(kBin / "module-test-argv.exe", tree / "argv.exe", fs::copy_options::overwrite_existing);
    WriteFile(tree / "run.cmd", "@echo %1>>\"%TVL_SCRIPT_OUT%\"\r\n");
    WriteFile(tree / "args.cmd",
              "@echo 1=%1>>\"%TVL_SCRIPT_OUT%\"\r\n@echo 2=%2>>\"%TVL_SCRIPT_OUT%\"\r\n"
              "@echo 3=%3>>\"%TVL_SCRIPT_OUT%\"\r\n");
    WriteFile(tree / "first.cmd", "@echo ran>\"%~dp0first.txt\"\r\n");
    WriteFile(tree / "obsolete.log", "from the archive");
    fs::path archive = Work("a.7z");
    EXPECT_EQ(RunProcess({"7zz", "a", "-bd", "-y", archive.string(), tree.string() + "/*"}, Work("7zz.log")), 0)
        << ReadFile(Work("7zz.log"));
    return archive;
  }

  // tarvelo-cli writes the installer from JSON settings (Display off).
  fs::path MakeInstaller(const std::string& fields, const fs::path& archive) {
    fs::path json = Work("settings.json"), exe = Work("setup.exe");
    WriteFile(json, "{\"Display\":false" + fields + "}");
    int rc = RunProcess({(kBin / "tarvelo-cli").string(), "--settings", json.string(), "--archive", archive.string(),
                         "--output", exe.string(), "--codepage", "UTF-8", "--quiet"},
                        Work("cli.log"));
    EXPECT_EQ(rc, 0) << ReadFile(Work("cli.log"));
    return exe;
  }

  std::string RunPrograms(std::initializer_list<std::string> entries) {
    std::string json = ",\"RunPrograms\":[";
    for (const std::string& e : entries) json += (json.back() == '[' ? "" : ",") + JsonString(e);
    return json + "]";
  }

  int RunInstaller(const fs::path& exe) { return SuitePrefix()->Run(exe, {"-y"}); }

};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Folder names that are legal on Windows and hold cmd syntax.
class FolderWithSyntax : public CommandTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FolderWithSyntax, ReachesEveryProgramAsOneArgumentAndRunsNothingElse) {
  fs::path archive = MakeArchive();
  fs::path target = Work(GetParam());
  std::string dir = WinPath(target);
  fs::path exe = MakeInstaller(",\"ExtractDir\":" + JsonString(dir) +
                                   RunPrograms({"run.cmd %T", "cmd /c \"%T\\run.cmd\" %T", "probe.exe %T /x",
                                                "cmd /c echo %T>cmd.txt"}),
                               archive);
  ASSERT_EQ(RunInstaller(exe), 0) << ReadFile(SuitePrefix()->log());
  // cmd hands a script its argument with the quotes the module added.
  EXPECT_EQ(Lines(ReadFile(Work("script.txt"))), (std::vector<std::string>{"\"" + dir + "\"", "\"" + dir + "\""}));
  std::vector<std::string> probe = Lines(ReadFile(Work("probe.txt")));
  ASSERT_EQ(probe.size(), 3u) << ReadFile(Work("probe.txt"));
  EXPECT_EQ(probe[1], dir) << probe[0];
  EXPECT_EQ(probe[2], "/x");
  EXPECT_EQ(Lines(ReadFile(target / "cmd.txt")), std::vector<std::string>{"\"" + dir + "\""});
  // Nothing of the name ran as a command (mkdir X, ...).
  for (const auto& e : fs::recursive_directory_iterator(Work()))
    EXPECT_FALSE(e.is_directory() && e.path().filename() == "X") << e.path();
}

INSTANTIATE_TEST_SUITE_P(Names, FolderWithSyntax, ::testing::Values("R&D (x86)", "a&mkdir X", "b^c (d) & e"),
                         [](const auto& info) { return "name" + std::to_string(info.index); });

// cmd's del splits at , ; = too: installed into "victim,x", the deletion must
// not reach the sibling folder "victim".
TEST_F(CommandTest, DeletionInAFolderWithACommaKeepsTheSiblingsFiles) {
  fs::path archive = MakeArchive();
  fs::path sibling = Work("victim"), target = Work("victim,x");
  fs::create_directories(sibling);
  WriteFile(sibling / "obsolete.log", "the sibling's");
  WriteFile(sibling / "keep.txt", "the sibling's");
  fs::path exe = MakeInstaller(",\"ExtractDir\":" + JsonString(WinPath(target)) +
                                   RunPrograms({"cmd /c del /q %T\\obsolete.log"}),
                               archive);
  ASSERT_EQ(RunInstaller(exe), 0) << ReadFile(SuitePrefix()->log());
  EXPECT_FALSE(fs::exists(target / "obsolete.log")) << "the entry did not run";
  EXPECT_TRUE(fs::exists(target / "probe.exe"));
  EXPECT_EQ(ReadFile(sibling / "obsolete.log"), "the sibling's");
  EXPECT_EQ(ReadFile(sibling / "keep.txt"), "the sibling's");
}

// Folder names that cmd splits without quotes (, ; = and blanks) reach a
// script as one argument, through a script entry and through cmd /C. (Wine's
// cmd knows no /r; the core's tests show it is read as /c.)
class FolderCmdSplits : public CommandTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FolderCmdSplits, ReachesAScriptAsOneArgument) {
  fs::path archive = MakeArchive();
  fs::path target = Work(GetParam());
  std::string dir = WinPath(target);
  fs::path exe = MakeInstaller(",\"ExtractDir\":" + JsonString(dir) +
                                   RunPrograms({"args.cmd %T", "cmd /C \"%T\\args.cmd\" %T", "args.cmd x=%T;y"}),
                               archive);
  ASSERT_EQ(RunInstaller(exe), 0) << ReadFile(SuitePrefix()->log());
  const std::string quoted = "\"" + dir + "\"";
  EXPECT_EQ(Lines(ReadFile(Work("script.txt"))),
            (std::vector<std::string>{"1=" + quoted, "2=", "3=", "1=" + quoted, "2=", "3=", "1=x", "2=" + quoted,
                                      "3=y"}));
}

INSTANTIATE_TEST_SUITE_P(Names, FolderCmdSplits,
                         ::testing::Values("a,b;c=d", "victim,x", "semi;colon", "eq=sign", "two  blanks"),
                         [](const auto& info) { return "name" + std::to_string(info.index); });

// A program gets the folder as one argument whether it reads its command
// line wide or in the ANSI code page: alone, inside a word, twice side by
// side, before a backslash.
class FolderArgv : public CommandTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FolderArgv, ReachesWideAndAnsiProgramsAsOneArgument) {
  fs::path archive = MakeArchive();
  fs::path target = Work(GetParam());
  std::string dir = WinPath(target);
  fs::path exe = MakeInstaller(",\"ExtractDir\":" + JsonString(dir) +
                                   RunPrograms({"argv.exe %T", "argv.exe --dir=%T tail", "argv.exe \"%T\"\"%T\"",
                                                "argv.exe %T\\"}),
                               archive);
  ASSERT_EQ(RunInstaller(exe), 0) << ReadFile(SuitePrefix()->log());
  const std::vector<std::vector<std::string>> runs = {{dir}, {"--dir=" + dir, "tail"}, {dir + dir}, {dir + "\\"}};
  std::vector<std::string> want;
  std::vector<std::string> lines = Lines(ReadFile(Work("argv.txt")));
  ASSERT_FALSE(lines.empty());
  for (const auto& args : runs) {
    want.push_back(lines[0]);  // acp=...
    for (const char* kind : {"W:", "A:"})
      for (const std::string& a : args) want.push_back(kind + a);
    want.push_back("--");
  }
  EXPECT_EQ(lines, want);
}

INSTANTIATE_TEST_SUITE_P(Names, FolderArgv,
                         ::testing::Values("a,b;c=d", "R&D (x86)", "caf\xC3\xA9 \xC3\xBC", "x y"),
                         [](const auto& info) { return "name" + std::to_string(info.index); });

// A full-width quote is no quote in the wide line, but Windows' best fit
// makes it one for an ANSI program: a run that would hand it to one, as a
// value or in the program's own path, is refused before anything is written
// or run.
TEST_F(CommandTest, BestFitQuoteInTheFolderIsRefused) {
  fs::path archive = MakeArchive();
  fs::path outside = Work("bin");
  fs::create_directories(outside);
  fs::copy_file(kBin / "module-test-argv.exe", outside / "argv.exe");
  fs::path target = Work("say\xEF\xBC\x82x");
  for (const std::string& entry : {"\"" + WinPath(outside / "argv.exe") + "\" %T", std::string("argv.exe")}) {
    fs::path exe = MakeInstaller(",\"ExtractDir\":" + JsonString(WinPath(target)) + RunPrograms({entry}), archive);
    EXPECT_EQ(RunInstaller(exe), 4) << entry << "\n" << ReadFile(Work("argv.txt"));
    EXPECT_FALSE(fs::exists(target)) << entry << ": written before the refusal";
    EXPECT_FALSE(fs::exists(Work("argv.txt"))) << entry;
    fs::remove_all(target);
    fs::remove(Work("argv.txt"));
  }
}

// A value cmd would read as syntax even inside quotes: the whole run is
// refused before anything is written or run, so no half installation.
struct RefusedCase {
  const char* what;
  const char* value;  // %TVLVALUE%
  bool shortcut;      // in a shortcut's arguments instead of a RunProgram line
  int code;
};

class ValueThroughCmd : public CommandTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ValueThroughCmd, RefusedWithCode4BeforeAnythingRuns) {
  const RefusedCase& c = GetParam();
  setenv("TVLVALUE", c.value, 1);
  fs::path archive = MakeArchive();
  fs::path target = Work("target");
  std::string fields = ",\"ExtractDir\":" + JsonString(WinPath(target));
  if (c.shortcut) {
    fields += RunPrograms({"first.cmd"}) +
              ",\"Shortcuts\":[{\"DestDirType\":0,\"DestDirIsAllUser\":false,\"SrcFile\":\"%T\\\\run.cmd\","
              "\"CmdLine\":\"%TVLVALUE%\",\"Name\":\"TvlRefused\"}]";
  } else {
    fields += RunPrograms({"first.cmd", "probe.exe %TVLVALUE%", "run.cmd %TVLVALUE%"});
  }
  fs::path exe = MakeInstaller(fields, archive);
  ASSERT_EQ(RunInstaller(exe), c.code);
  if (c.code == 4) {
    EXPECT_FALSE(fs::exists(target)) << "written before the refusal";
    EXPECT_FALSE(fs::exists(Work("probe.txt")));
    EXPECT_FALSE(fs::exists(Work("script.txt")));
    EXPECT_FALSE(fs::exists(SuitePrefix()->home() / "Desktop" / "TvlRefused.lnk"));
  } else {
    EXPECT_EQ(ReadFile(target / "first.txt").substr(0, 3), "ran");
  }
}

INSTANTIATE_TEST_SUITE_P(Values, ValueThroughCmd,
                         ::testing::Values(RefusedCase{"percent", "50%off", false, 4},
                                           RefusedCase{"exclamation", "Hi!", false, 4},
                                           RefusedCase{"quote", "say \"x\"", false, 4},
                                           RefusedCase{"plain", "plain value", false, 0},
                                           RefusedCase{"shortcut_percent", "50%off", true, 4},
                                           RefusedCase{"shortcut_plain", "plain value", true, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

// The arguments stored in a .lnk (MS-SHLLINK: header, optional ID list and
// link info, then counted UTF-16 strings).
std::string LinkArguments(const std::string& lnk) {
  auto u16 = [&](size_t at) { return at + 2 <= lnk.size() ? uint16_t(uint8_t(lnk[at]) | uint8_t(lnk[at + 1]) << 8) : 0; };
  auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  uint32_t flags = u32(0x14);
  size_t at = 0x4C;
  if (flags & 0x01) at += 2 + u16(at);  // ID list
  if (flags & 0x02) at += u32(at);      // link info
  for (uint32_t bit : {0x04u, 0x08u, 0x10u, 0x20u}) {
    if (!(flags & bit)) continue;
    size_t count = u16(at);
    std::string text;
    // Wine counts the terminating NUL of the arguments too.
    for (size_t i = 0; i < count; ++i) {
      uint16_t ch = u16(at + 2 + 2 * i);
      if (ch == 0) break;
      if (ch < 0x80) text += char(ch);
      else text += '?';
    }
    if (bit == 0x20) return text;
    at += 2 + 2 * count;
  }
  return "<no arguments>";
}

TEST_F(CommandTest, ShortcutArgumentsKeepTheFolderAsOneArgument) {
  fs::path archive = MakeArchive();
  fs::path target = Work("R&D (x86)");
  std::string dir = WinPath(target);
  fs::path exe = MakeInstaller(
      ",\"ExtractDir\":" + JsonString(dir) +
          ",\"Shortcuts\":[{\"DestDirType\":0,\"DestDirIsAllUser\":false,\"SrcFile\":\"%T\\\\probe.exe\","
          "\"CmdLine\":\"--dir %T --log \\\"%T\\\\log.txt\\\"\",\"Name\":\"TvlArgs\"}]",
      archive);
  ASSERT_EQ(RunInstaller(exe), 0);
  std::string lnk = ReadFile(SuitePrefix()->home() / "Desktop" / "TvlArgs.lnk");
  ASSERT_FALSE(lnk.empty());
  EXPECT_EQ(LinkArguments(lnk), "--dir \"" + dir + "\" --log \"" + dir + "\\log.txt\"");
}

// DLLs that system DLLs load come from System32: the image's load
// configuration has DependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32.
TEST(ModuleImage, LoadConfigurationAsksForSystem32Dlls) {
  fs::path module = kBin / "tarvelo-sfx.exe";
  testkit::ScratchDir scratch;
  fs::path log = scratch.path() / "objdump.txt";
  ASSERT_EQ(RunProcess({"x86_64-w64-mingw32-objdump", "-p", module.string()}, log), 0);
  std::string dump = ReadFile(log);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(dump, m, std::regex("Entry a ([0-9a-fA-F]+) ([0-9a-fA-F]+) Load Configuration")))
      << dump;
  uint32_t rva = std::stoul(m[1].str(), nullptr, 16), size = std::stoul(m[2].str(), nullptr, 16);
  ASSERT_NE(rva, 0u);
  EXPECT_GE(size, 80u) << "the directory must reach past DependentLoadFlags (offset 78)";
  // The directory's own bytes, found through the section table.
  std::string image = ReadFile(module);
  auto u16 = [&](size_t at) { return uint32_t(uint8_t(image.at(at)) | uint8_t(image.at(at + 1)) << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  size_t pe = u32(0x3C), sections = pe + 24 + u16(pe + 20);
  size_t offset = 0;
  for (uint32_t i = 0; i < u16(pe + 6); ++i) {
    size_t s = sections + 40 * i;
    uint32_t va = u32(s + 12), raw = u32(s + 20), rawSize = u32(s + 16);
    if (rva >= va && rva < va + rawSize) offset = raw + (rva - va);
  }
  ASSERT_NE(offset, 0u) << "directory outside every section";
  EXPECT_EQ(u32(offset), size) << "Size field";
  EXPECT_EQ(u16(offset + 78), 0x800u) << "DependentLoadFlags";
}

// The temporary folder is private: a protected DACL of the user, SYSTEM and
// Administrators, inherited by what is extracted into it.
TEST_F(CommandTest, TemporaryFolderIsPrivate) {
  fs::path archive = MakeArchive();
  fs::path exe = MakeInstaller(RunPrograms({"probe.exe --dacl"}), archive);
  ASSERT_EQ(RunInstaller(exe), 0);
  std::vector<std::string> lines = Lines(ReadFile(Work("probe.txt")));
  ASSERT_EQ(lines.size(), 3u) << ReadFile(Work("probe.txt"));
  EXPECT_NE(lines[0].find("\\tvl-"), std::string::npos) << lines[0];
  if (lines[2] != "kept")
    GTEST_SKIP() << "this wine does not keep a DACL given to CreateDirectory (it shows one made from the Unix "
                    "permissions), so the temporary folder's cannot be seen; it shows "
                 << lines[1];
  std::smatch m;
  ASSERT_TRUE(std::regex_search(lines[1], m, std::regex("O:(S-[0-9-]+).*D:P(.*)$"))) << lines[1];
  std::string owner = m[1].str(), dacl = m[2].str();
  std::vector<std::string> aces;
  const std::regex ace("\\(([^)]*)\\)");
  for (std::sregex_iterator it(dacl.begin(), dacl.end(), ace), end; it != end; ++it)
    aces.push_back((*it)[1].str());
  std::sort(aces.begin(), aces.end());
  std::vector<std::string> want = {"A;OICI;FA;;;" + owner, "A;OICI;FA;;;BA", "A;OICI;FA;;;SY"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(aces, want) << lines[1];
}

// cmd looks in its current folder before PATH: a ping.bat planted in %TEMP%
// (any process of the user may write there; SYSTEM's is C:\Windows\Temp,
// open to every user) or beside the installer never runs when the installer
// deletes itself, and the installer still goes.
TEST_F(CommandTest, SelfDeleteRunsNoPlantedPing) {
  ASSERT_EQ(RunProcess({FindWine().string(), "cmd", "/c", "echo %TEMP%"}, Work("temp.txt")), 0);
  fs::path temp;
  for (const std::string& line : Lines(ReadFile(Work("temp.txt"))))
    if (line.size() > 3 && line[1] == ':') temp = UnixPathOnC(prefix(), line);
  ASSERT_TRUE(fs::is_directory(temp)) << ReadFile(Work("temp.txt"));
  const std::string planted = "@echo planted>\"" + WinPath(Work("planted.txt")) + "\"\r\n";
  const std::vector<fs::path> plants = {temp / "ping.bat", temp / "ping.cmd", Work("ping.bat"), Work("ping.cmd")};
  for (const fs::path& p : plants) WriteFile(p, planted);
  fs::path exe = MakeInstaller(",\"ExtractDir\":" + JsonString(WinPath(Work("t"))) + ",\"SelfDelete\":true", MakeArchive());
  EXPECT_EQ(RunInstaller(exe), 0);
  for (int i = 0; i < 150 && fs::exists(exe); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (const fs::path& p : plants) fs::remove(p);
  EXPECT_FALSE(fs::exists(exe)) << "the installer was not deleted";
  EXPECT_FALSE(fs::exists(Work("planted.txt"))) << "a planted ping ran";
}

// Access denied on the target, silent runs. Wine's own token is elevated;
// its linked token is a standard user's, and wine's runas starts the restart
// with that same limited token. No one may write under /sys, so every restart
// here ends in code 3 too; the helper's count of processes shows how many ran.
struct RightsCase {
  const char* what;
  bool limited;        // started with a standard user's token
  const char* target;  // Windows path; "": a writable folder of the test; "file": under a plain file
  int code;
  int processes;  // the installer and its restarts
};

void PrintTo(const RightsCase& c, std::ostream* os) { *os << c.what; }

class DeniedTarget : public CommandTest, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(DeniedTarget, RestartsOnceWithRightsAndEndsWithThatRunsCode) {
  const RightsCase& c = GetParam();
  fs::path archive = MakeArchive();
  fs::path writable = Work("target");
  WriteFile(Work("plain file"), "keep me");
  std::string target = !*c.target ? WinPath(writable)
                       : std::string(c.target) == "file" ? WinPath(Work("plain file")) + "\\sub"
                                                         : c.target;
  fs::path exe = MakeInstaller(",\"ExtractDir\":" + JsonString(target), archive);
  // Wine shows /sys, a mount point, as a reparse point: named by the
  // settings, the walk down to it refuses it before any "access denied";
  // named with -o it is the user's choice, and the restart (handed the
  // folder, so walking it) then refuses it, with code 3 as well.
  std::vector<std::string> args = {c.limited ? "limited" : "full", WinPath(Work("count.txt")), WinPath(exe), "-y"};
  if (target.rfind("Z:\\sys\\", 0) == 0) args.push_back("-o" + target);
  // A restart that restarted again would never end: the helper is killed.
  int code = prefix().Run(kBin / "module-test-limited.exe", args, std::chrono::seconds(60));
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(Lines(ReadFile(Work("count.txt"))), std::vector<std::string>{"processes=" + std::to_string(c.processes)});
  if (c.code == 0) {
    EXPECT_TRUE(fs::exists(writable / "probe.exe"));
  }
  EXPECT_EQ(ReadFile(Work("plain file")), "keep me");
}

INSTANTIATE_TEST_SUITE_P(
    Rights, DeniedTarget,
    ::testing::Values(RightsCase{"new_folder_standard_user", true, "Z:\\sys\\kernel\\tarvelo-denied", 3, 2},
                      RightsCase{"existing_folder_standard_user", true, "Z:\\sys\\kernel", 3, 2},
                      RightsCase{"elevated_already", false, "Z:\\sys\\kernel\\tarvelo-denied", 3, 1},
                      RightsCase{"writable_standard_user", true, "", 0, 1},
                      RightsCase{"other_error_standard_user", true, "file", 3, 1}),
    [](const auto& info) { return std::string(info.param.what); });

// Not silent: the error in one box (pressed OK by the helper; a second box
// would wait until the run is killed), then code 3. As the first run under
// wine's elevated token, as a restart, and as a standard user's run whose
// restart shows the box and hands back its code. The folder is named with
// -o (see DeniedTarget): the first runs meet "access denied", the restarts
// the mount point on the way.
TEST_F(CommandTest, DeniedTargetEndsWithOneErrorBox) {
  fs::path archive = MakeArchive();
  const std::string target = "Z:\\sys\\kernel\\tarvelo-denied";
  fs::path exe = MakeInstaller(",\"ExtractDir\":" + JsonString(target) +
                                   ",\"ErrorTitle\":\"TvlDenied\",\"GuiFlags\":0,\"BeginPrompt\":\"\"",
                               archive);
  const fs::path limited = kBin / "module-test-limited.exe";
  const std::string count = WinPath(Work("count.txt"));
  struct {
    fs::path program;
    std::vector<std::string> args;
  } runs[] = {{exe, {"-o" + target}},
              {exe, {"--tarvelo-elevated=" + target}},
              {limited, {"limited", count, WinPath(exe), "-o" + target}}};
  for (const auto& run : runs) {
    std::atomic<int> clicker{-3};
    std::thread click([&] { clicker = prefix().Run(kBin / "module-test-clicker.exe", {"TvlDenied", "1"}); });
    EXPECT_EQ(prefix().Run(run.program, run.args, std::chrono::seconds(60)), 3) << run.program << " " << run.args.size();
    click.join();
    EXPECT_EQ(clicker.load(), 0) << "no error box; " << run.program << " " << run.args.size();
  }
  EXPECT_EQ(Lines(ReadFile(Work("count.txt"))), std::vector<std::string>{"processes=2"});
}

// The restart's switch: the folder the first run decided, no question asked
// again (a question here would wait until the run is killed).
TEST_F(CommandTest, HandedOverRunAsksNothingAndInstallsIntoItsFolder) {
  fs::path archive = MakeArchive();
  fs::path decided = Work("R&D (x86) 100%");
  fs::path exe = MakeInstaller(",\"ExtractDir\":" + JsonString(WinPath(Work("default"))) +
                                   ",\"BeginPrompt\":\"Install?\",\"GuiFlags\":128",
                               archive);
  EXPECT_EQ(SuitePrefix()->Run(exe, {"--tarvelo-elevated=" + WinPath(decided)}, std::chrono::seconds(60)), 0);
  EXPECT_TRUE(fs::exists(decided / "probe.exe"));
  EXPECT_FALSE(fs::exists(Work("default")));
}

}  // namespace

int main(int argc, char** argv) {
  return RunWineSuite(argc, argv, Require7zz);
}

// "-oZ:sub" typed at a prompt in Z:\...\here means Z:\...\here\sub, the
// drive's current folder, not a folder named "Z:sub" inside it.
TEST_F(CommandTest, DriveRelativeFolderIsUnderTheDrivesCurrentFolder) {
  fs::path archive = MakeArchive();
  fs::path exe = MakeInstaller(",\"ExtractDir\":" + JsonString(WinPath(Work("default"))), archive);
  fs::path here = Work("here");
  fs::create_directories(here);
  fs::path before = fs::current_path();
  fs::current_path(here);
  int code = prefix().Run(exe, {"-y", "-oZ:sub"}, std::chrono::seconds(60));
  fs::current_path(before);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(here / "sub" / "run.cmd"));
  EXPECT_FALSE(fs::exists(here / "Z:sub"));
}
