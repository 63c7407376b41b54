// Under wine: an installer whose icon was replaced still installs (-y), the
// edited test programs still load and run, and the starter runs Windows
// programs through wine.
#include <gtest/gtest.h>

#include <iostream>

#include "TestSupport.h"
#include "WineHarness.h"
#include "platform/Process.h"

namespace {

namespace ts = testsupport;
using namespace wine_test;

const fs::path kBin = TARVELO_BIN_DIR;
const fs::path kPeDir = TEST_PE_DIR;
WinePrefix* gPrefix = nullptr;

class WineEnvironment : public ::testing::Environment {
 public:
  explicit WineEnvironment(fs::path wine) : wine_(std::move(wine)) {}
  void SetUp() override {
    std::string error;
    if (!prefix_.Create(wine_, &error)) {
      prefix_.Destroy();
      FAIL() << "wine prefix: " << error;
    }
    gPrefix = &prefix_;
  }
  void TearDown() override {
    gPrefix = nullptr;
    prefix_.Destroy();
  }

 private:
  fs::path wine_;
  WinePrefix prefix_;
};

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class IconWine : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(gPrefix, nullptr) << "no wine prefix";
    work_ = gPrefix->root() / "icon" / testing::UnitTest::GetInstance()->current_test_info()->name();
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
  WriteFile(work_ / "settings.json", "{\"Display\":false,\"ExtractDir\":" + Json(WinPath(target)) + "}");
  fs::path exe = work_ / "setup with icon.exe";
  r = ts::Run({(kBin / "tarvelo-cli").string(), "--settings", (work_ / "settings.json").string(), "--archive",
               (work_ / "a.7z").string(), "--output", exe.string(), "--icon", ico, "--codepage", "UTF-8", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(ts::GroupImages(exe.string(), "101", "0"), ts::IcoImages(ico));

  EXPECT_EQ(gPrefix->Run(exe, {"-y"}), 0) << ReadFile(gPrefix->log());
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
    EXPECT_EQ(gPrefix->Run(exe, {}), 7) << name;  // the program's own exit code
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

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  fs::path wine = FindWine();
  if (wine.empty()) {
    std::cout << "SKIPPED: wine64 is not installed (Debian package wine64).\n";
    return 77;
  }
  ::testing::AddGlobalTestEnvironment(new WineEnvironment(wine));
  return RUN_ALL_TESTS();
}
