// ReplaceIcon and the icon step of tarvelo-cli, run as programs in a folder
// of the test's own: the carried editor is unpacked there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "TestSupport.h"
#include "output/IconStep.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

const std::string kBin = TARVELO_BIN_DIR;
const std::string kStart = "IconStarted\n";
const std::string kStartAndEnd = "IconStarted\nIconEnded\n";

std::string CopyProgram(const std::string& from, const std::string& to) {
  WriteFile(to, ReadFile(from));
  chmod(to.c_str(), 0755);
  return to;
}

// A folder holding the driver (as its "program"), an installer and an icon.
class IconStep : public testing::Test {
 protected:
  void SetUp() override {
    driver_ = CopyProgram(kBin + "/icon_step_driver", dir_ / "builder");
    installer_ = dir_ / "setup, \"new\" $x;&%.exe";
    WriteFile(installer_, ReadFile(kBin + "/tarvelo-sfx.exe") + "block and archive");
    icon_ = MakeIco(dir_.path(), "app icon,1.ico", {16, 32}, {48}, 21);
  }

  Ran Step(const std::string& icon, const std::string& editor, bool wait = false) {
    std::vector<std::string> argv = {driver_, installer_, icon, editor};
    if (wait) argv.push_back("--wait");
    return testsupport::Run(argv);
  }

  std::string Unpacked() const { return dir_ / "ResHacker.exe"; }

  // The editor runs on its own: wait until the group is the icon's.
  bool WaitForIcon() {
    for (int i = 0; i < 500; ++i) {
      if (GroupImages(installer_, "101", "0") == IcoImages(icon_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  TempDir dir_;
  std::string driver_, installer_, icon_;
};

TEST_F(IconStep, WithoutAnIconFileNothingHappens) {
  ASSERT_EQ(mkdir((dir_ / "folder.ico").c_str(), 0755), 0);
  const std::string before = ReadFile(installer_);
  for (const std::string& icon : {std::string(), dir_ / "missing.ico", dir_ / "folder.ico"}) {
    Ran r = Step(icon, "");
    EXPECT_EQ(r.status, 0) << icon;
    EXPECT_EQ(r.out, kStart) << icon;
    EXPECT_FALSE(fs::exists(Unpacked())) << icon;
  }
  EXPECT_EQ(ReadFile(installer_), before);
}

TEST_F(IconStep, CarriedEditorIsUnpackedOnceAndThenUsedAsItIs) {
  Ran r = Step(icon_, "");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, kStartAndEnd);
  ASSERT_TRUE(fs::exists(Unpacked()));
  EXPECT_EQ(ReadFile(Unpacked()), ReadFile(kBin + "/tarvelo-rsrc"));
  EXPECT_EQ(access(Unpacked().c_str(), X_OK), 0) << "not executable";
  EXPECT_TRUE(WaitForIcon()) << "the editor did not replace the icon";
  const std::string tail = "block and archive";
  const std::string edited = ReadFile(installer_);
  EXPECT_EQ(edited.substr(edited.size() - tail.size()), tail);

  // A file of that name is never written again: put a recorder there.
  CopyProgram(kBin + "/process_recorder", Unpacked());
  const std::string recorder = ReadFile(Unpacked());
  r = Step(icon_, "");
  EXPECT_EQ(r.out, kStartAndEnd);
  for (int i = 0; i < 500 && !fs::exists(Unpacked() + ".record"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(Unpacked() + ".record"));
  EXPECT_EQ(ReadFile(Unpacked()), recorder);
  // The editor gets the line of the format, split as Windows splits it.
  EXPECT_NE(ReadFile(Unpacked() + ".record")
                .find("arg=-addoverwrite\narg=" + installer_ + "," + installer_ + "," + icon_ + ",IconGroup,101,0\n"),
            std::string::npos)
      << ReadFile(Unpacked() + ".record");
}

TEST_F(IconStep, NamedEditorIsUsedUntestedAndNothingIsUnpacked) {
  for (const std::string& editor : {dir_ / "no such editor.exe", std::string("   ")}) {
    Ran r = Step(icon_, editor);
    EXPECT_EQ(r.status, 0) << editor;
    EXPECT_EQ(r.out, kStartAndEnd) << editor;
    EXPECT_FALSE(fs::exists(Unpacked())) << editor;
  }
}

TEST_F(IconStep, UnpackFailuresLeaveTheStepBeforeAnythingStarts) {
  // No payload in the program.
  std::string bare = CopyProgram(kBin + "/icon_step_driver_bare", dir_ / "bare builder");
  const std::string before = ReadFile(installer_);
  Ran r = testsupport::Run({bare, installer_, icon_, ""});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out.rfind(kStart + "EXCEPTION ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("resource_editor"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(Unpacked()));

  // The default editor path names a folder.
  ASSERT_EQ(mkdir(Unpacked().c_str(), 0755), 0);
  r = Step(icon_, "");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out.rfind(kStart + "EXCEPTION ", 0), 0u) << r.out;
  EXPECT_EQ(ReadFile(installer_), before);
}

TEST_F(IconStep, WaitingReportsTheEditorsOutcome) {
  Ran r = Step(icon_, kBin + "/tarvelo-rsrc", true);
  EXPECT_EQ(r.out, kStartAndEnd + "RESULT 1 \n");
  EXPECT_EQ(GroupImages(installer_, "101", "0"), IcoImages(icon_));

  r = Step(icon_, "/bin/false", true);
  EXPECT_EQ(r.out.rfind(kStartAndEnd + "RESULT 3 ", 0), 0u) << r.out;
  r = Step(icon_, dir_ / "no editor", true);
  EXPECT_EQ(r.out.rfind(kStartAndEnd + "RESULT 2 ", 0), 0u) << r.out;
  r = Step(dir_ / "no icon.ico", "/bin/false", true);
  EXPECT_EQ(r.out, kStart + "RESULT 0 \n");
}

TEST(IconCommandLine, FormatIsFilledInOrderAndOnlyQuotesAreEscaped) {
  EXPECT_EQ(tarvelo::BuildEditorCommandLine(R"(C:\Tools\ResHacker.exe)", R"(D:\out\setup 1,2.exe)", R"(D:\i.ico)"),
            R"("C:\Tools\ResHacker.exe" -addoverwrite "D:\out\setup 1,2.exe","D:\out\setup 1,2.exe","D:\i.ico",IconGroup,101,0)");
  EXPECT_EQ(tarvelo::BuildEditorCommandLine("/e", R"(/o/a"b)", "/i"),
            R"("/e" -addoverwrite "/o/a\"b","/o/a\"b","/i",IconGroup,101,0)");
}

// ---- tarvelo-cli ----

class CliIcon : public testing::Test {
 protected:
  void SetUp() override {
    cli_ = CopyProgram(kBin + "/tarvelo-cli", dir_ / "tarvelo-cli");
    WriteFile(dir_ / "payload.txt", "installed by a test\n");
    Ran r = testsupport::Run({"7zz", "a", "-bd", dir_ / "a.7z", dir_ / "payload.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    icon_ = MakeIco(dir_.path(), "icon.ico", {16, 32, 48}, {256}, 31);
  }

  Ran Cli(const std::vector<std::string>& extra) {
    std::vector<std::string> argv = {cli_, "--archive", dir_ / "a.7z", "--output", out_, "--quiet"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return testsupport::Run(argv);
  }

  TempDir dir_;
  std::string cli_, icon_, out_ = dir_ / "setup, 1 \"q\".exe";
};

TEST_F(CliIcon, InstallerIsFinishedWithTheIconWhenTheCommandReturns) {
  Ran r = Cli({"--icon", icon_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(GroupImages(out_, "101", "0"), IcoImages(icon_));
  const std::string archive = ReadFile(dir_ / "a.7z"), installer = ReadFile(out_);
  EXPECT_EQ(installer.substr(installer.size() - archive.size()), archive);
  EXPECT_TRUE(fs::exists(dir_ / "ResHacker.exe"));
}

TEST_F(CliIcon, FailingEditorIsExit2AndAMissingIconIsRefusedUpFront) {
  Ran r = Cli({"--icon", icon_, "--editor", "/bin/false"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("icon could not be replaced"), std::string::npos) << r.err;

  r = Cli({"--icon", icon_, "--editor", dir_ / "missing editor"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("missing editor"), std::string::npos) << r.err;

  // A damaged icon is read as the icon step reads it, before anything is written.
  WriteFile(dir_ / "bad.ico", "not an icon");
  r = Cli({"--icon", dir_ / "bad.ico"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("not an icon file"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out_)) << "written although the icon was refused";

  std::remove(out_.c_str());
  r = Cli({"--icon", dir_ / "missing.ico"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing.ico"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out_)) << "written although the request was refused";
}

}  // namespace
