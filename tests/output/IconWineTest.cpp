// Under wine: an installer whose icon was replaced still installs (-y), the
// edited test programs still load and run, and the starter runs Windows
// programs through wine.
#include <gtest/gtest.h>


#include "TestSupport.h"
#include "WineHarness.h"
#include "WineSuite.h"
#include "platform/Process.h"

namespace {

namespace ts = testsupport;
using namespace wine_test;

const fs::path kBin = TARVELO_BIN_DIR;
const fs::path kPeDir = TEST_PE_DIR;


class IconWine : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(SuitePrefix(), nullptr) << "no wine prefix";
    work_ = SuitePrefix()->root() / "icon" / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(work_);
  }
  fs::path work_;
};

TEST_F(IconWine, InstallerWithAReplacedIconStillInstallsSilently) {
  fs::path content = work_ / "content";
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\r\n";
  WriteFile(content / "readme.txt", text);
  WriteFile(content / "sub dir" / "data.bin", std::string(70000, '\x5a') + "end");
  ts::Ran r = ts::Run({"7zz", "a", "-bd", (work_ / "a.7z").string(), (content / "*").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string ico = ts::MakeIco(work_.string(), "icon.ico", {16, 32, 48}, {256}, 41);
  fs::path target = work_ / "target";
  WriteFile(work_ / "settings.json", "{\"Display\":false,\"ExtractDir\":" + JsonString(WinPath(target)) + "}");
  fs::path exe = work_ / "setup with icon.exe";
  // Run from the test's folder, the program unpacks its editor there.
  const std::string cli = testkit::ProgramCopy("tarvelo-cli", work_ / "cli");
  r = ts::Run({cli, "--settings", (work_ / "settings.json").string(), "--archive",
               (work_ / "a.7z").string(), "--output", exe.string(), "--icon", ico, "--codepage", "UTF-8", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(ts::GroupImages(exe.string(), "101", "0"), ts::IcoImages(ico));
  EXPECT_TRUE(ReadFile(work_ / "cli" / "ResHacker.exe") == ReadFile(kBin / "tarvelo-rsrc")) << "not this build's editor";

  EXPECT_EQ(SuitePrefix()->Run(exe, {"-y"}), 0) << ReadFile(SuitePrefix()->log());
  EXPECT_EQ(ReadFile(target / "readme.txt"), text);
  EXPECT_EQ(ReadFile(target / "sub dir" / "data.bin"), std::string(70000, '\x5a') + "end");
}

TEST_F(IconWine, EditedProgramsStillLoadAndRun) {
  // Grown last section, appended section, and a section rewritten in place
  // in the middle (a small plain icon fits where the old group was).
  struct Case {
    const char* source;
    bool small;
  };
  for (const Case& c : {Case{"last.exe", false}, Case{"notlast.exe", false}, Case{"notlast.exe", true}}) {
    std::string name = std::string(c.small ? "small-" : "full-") + c.source;
    fs::path exe = work_ / name;
    fs::copy_file(kPeDir / c.source, exe, fs::copy_options::overwrite_existing);
    std::string ico = c.small ? ts::MakeIco(work_.string(), name + ".ico", {16}, {}, 0)
                              : ts::MakeIco(work_.string(), name + ".ico", {16, 32, 48}, {256}, 43);
    ts::Ran r = ts::Run({(kBin / "tarvelo-rsrc").string(), "-addoverwrite",
                         exe.string() + "," + exe.string() + "," + ico + ",IconGroup,101,0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(SuitePrefix()->Run(exe, {}), 7) << name;  // the program's own exit code
  }
}

TEST_F(IconWine, StarterRunsWindowsProgramsThroughWine) {
  fs::path exe = work_ / "a program.exe";
  fs::copy_file(kPeDir / "last.exe", exe);
  tarvelo::platform::StartOptions options;
  options.windowsProgramsThroughWine = true;
  auto ran = tarvelo::platform::RunCommandLine("\"" + exe.string() + "\"", options);
  EXPECT_TRUE(ran.started) << ran.problem;
  EXPECT_EQ(ran.exitCode, 7);
}

}  // namespace

int main(int argc, char** argv) { return RunWineSuite(argc, argv); }
