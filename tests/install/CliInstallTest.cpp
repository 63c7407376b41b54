// The installed tarvelo-cli (cmake --install with DESTDIR, prefix /usr) run
// as whoever runs the tests, root included, with its bin/ on PATH: it uses
// the editor the package put in lib/tarvelo/ and never writes into bin/ or
// the installation; without that editor it unpacks one for the user only.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

const std::string kBin = TARVELO_BIN_DIR;

std::map<std::string, std::uintmax_t> Listing(const fs::path& top) {
  std::map<std::string, std::uintmax_t> l;
  for (const auto& e : fs::recursive_directory_iterator(top))
    l[e.path().string()] = e.is_regular_file() && !e.is_symlink() ? e.file_size() : 0;
  return l;
}

TEST(InstalledCli, WritesNothingIntoItsBinOrTheInstallation) {
  TempDir root;
  for (const char* name : {"stage", "bare"}) {
    testkit::RunOptions destdir;
    destdir.env = {"DESTDIR=" + (root / name)};
    Ran r = testsupport::Run({CMAKE_COMMAND, "--install", TARVELO_BUILD_DIR, "--prefix", "/usr"}, destdir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  fs::remove(root / "bare/usr/lib/tarvelo/ResHacker.exe");
  const std::string work = root / "work";
  fs::create_directories(work + "/app");
  WriteFile(work + "/app/readme.txt", "hello\n");
  WriteFile(work + "/version.json", R"({"ProductName": "Demo", "ProductVersion": "1.2"})");
  const std::string icon = MakeIco(work, "app.ico", {16, 32}, {}, 7);
  WriteFile(work + "/not-a-folder", "");

  const struct {
    const char* name;
    const char* copy;
    bool unpackedForUser;
    bool dataFolderWritable;
  } cases[] = {
      {"the package's editor", "stage", false, true},
      {"no editor in the package", "bare", true, true},
      {"no editor, no writable data folder", "bare", false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string prefix = root / c.copy + "/usr";
    const std::string home = work + "/home" + std::to_string(++n);
    fs::create_directories(home);
    const std::string installer = work + "/setup" + std::to_string(n) + ".exe";
    const auto before = Listing(root / c.copy);
    testkit::RunOptions run;
    run.env = {"HOME=" + home, "PATH=" + prefix + "/bin:/usr/bin:/bin", "LC_ALL=C.UTF-8"};
    if (!c.dataFolderWritable) run.env.push_back("XDG_DATA_HOME=" + work + "/not-a-folder/data");
    Ran r = testsupport::Run({prefix + "/bin/tarvelo-cli", "--from-dir", work + "/app", "--icon", icon, "--version-info",
                 work + "/version.json", "--output", installer},
                run);
    if (c.dataFolderWritable) {
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(GroupImages(installer, "101", "0"), IcoImages(icon));
    } else {
      EXPECT_EQ(r.status, 2) << r.err;
      // One line: the folder and the two ways out; before any packing.
      EXPECT_NE(r.err.find(work + "/not-a-folder/data/tarvelo"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("--editor"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("XDG_DATA_HOME"), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_FALSE(fs::exists(installer));
    }
    EXPECT_EQ(Listing(root / c.copy), before) << "the installed copy changed";
    const std::string userCopy = home + "/.local/share/tarvelo/ResHacker.exe";
    EXPECT_EQ(fs::exists(userCopy), c.unpackedForUser);
    if (c.unpackedForUser) {
      EXPECT_EQ(ReadFile(userCopy), ReadFile(kBin + "/tarvelo-rsrc"));
    }
  }
}

}  // namespace
