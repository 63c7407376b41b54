// An installed copy (cmake --install with DESTDIR, prefix /usr), made
// read-only and run as a user who is not root, with a fresh HOME: the icon
// step of tarvelo-cli and of the window's create flow, and --version.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

const std::string kBin = TARVELO_BIN_DIR;
constexpr uid_t kUser = 65534;  // nobody
constexpr gid_t kGroup = 65534;  // nogroup

void SetWritable(const fs::path& top, bool writable) {
  std::error_code ec;
  auto set = [&](const fs::path& p) {
    if (fs::is_symlink(p)) return;
    fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    writable ? fs::perm_options::add : fs::perm_options::remove, ec);
    if (writable) fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ec);
  };
  for (const auto& e : fs::recursive_directory_iterator(top)) set(e.path());
  set(top);
}

// Every file under top with its size, for "nothing was written there".
std::map<std::string, std::uintmax_t> Listing(const fs::path& top) {
  std::map<std::string, std::uintmax_t> l;
  for (const auto& e : fs::recursive_directory_iterator(top))
    l[e.path().string()] = e.is_regular_file() && !e.is_symlink() ? e.file_size() : 0;
  return l;
}

// A folder the test user owns.
std::string UserFolder(const std::string& path) {
  fs::create_directories(path);
  if (geteuid() == 0 && chown(path.c_str(), kUser, kGroup) != 0) ADD_FAILURE() << "chown " << path;
  return path;
}

// argv run with only the given environment, as the test user when the test
// runs as root (as anyone else it already cannot write the installed copy).
Ran RunAsUser(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<std::string> full;
  if (geteuid() == 0) full = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  full.push_back("env");
  full.push_back("-i");
  full.insert(full.end(), env.begin(), env.end());
  full.insert(full.end(), argv.begin(), argv.end());
  return testsupport::Run(full);
}

// The editor runs on after the program: wait for writes in the installer's
// folder until its icon group is the one wanted (or a minute passes).
bool WaitForGroup(const std::string& installer, const std::vector<std::string>& want) {
  int fd = inotify_init1(IN_CLOEXEC);
  if (fd < 0) return false;
  inotify_add_watch(fd, fs::path(installer).parent_path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
  bool done = false;
  for (;;) {
    if (GroupImages(installer, "101", "0") == want) {
      done = true;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0) break;
    char buf[4096];
    if (read(fd, buf, sizeof buf) <= 0) break;
  }
  close(fd);
  return done;
}

class Installed : public testing::Test {
 protected:
  // One copy for the suite, and one without the editor beside the window.
  static void SetUpTestSuite() {
    root_ = new TempDir;
    fs::permissions(root_->path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* name : {"stage", "bare"}) {
      testkit::RunOptions destdir;
      destdir.env = {"DESTDIR=" + (*root_ / name)};
      Ran r = testsupport::Run({CMAKE_COMMAND, "--install", TARVELO_BUILD_DIR, "--prefix", "/usr"}, destdir);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    fs::remove(*root_ / "bare/usr/lib/tarvelo/ResHacker.exe");
    for (const char* name : {"stage", "bare"}) SetWritable(*root_ / name, false);
  }
  static void TearDownTestSuite() {
    for (const char* name : {"stage", "bare"}) SetWritable(*root_ / name, true);
    delete root_;
  }

  void SetUp() override {
    ASSERT_TRUE(root_);
    base_ = UserFolder(root_->path() + "/" + testing::UnitTest::GetInstance()->current_test_info()->name());
    home_ = UserFolder(base_ + "/home");
    work_ = UserFolder(base_ + "/work");
    WriteFile(work_ + "/readme.txt", "hello from the archive\n");
    Ran r = testsupport::Run({"7zz", "a", "-bd", "-y", work_ + "/app.7z", work_ + "/readme.txt"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    icon_ = MakeIco(work_, "app.ico", {16, 32}, {48}, 7);
    for (const std::string& f : {work_ + "/app.7z", icon_}) chmod(f.c_str(), 0644);
  }

  std::vector<std::string> Env(std::vector<std::string> more = {}) const {
    more.insert(more.begin(), {"HOME=" + home_, "PATH=/usr/bin:/bin", "LANG=C.UTF-8"});
    return more;
  }

  static std::string Copy(const std::string& name) { return *root_ / name; }

  static TempDir* root_;
  std::string base_, home_, work_, icon_;
};
TempDir* Installed::root_ = nullptr;

TEST_F(Installed, EveryProgramAnswersVersion) {
  for (const char* name : {"tarvelo", "tarvelo-cli", "tarvelo-unsfx"}) {
    Ran r = RunAsUser({Copy("stage") + "/usr/bin/" + name, "--version"}, Env());
    EXPECT_EQ(r.status, 0) << name << r.err;
    EXPECT_EQ(r.out, std::string(name) + " " + TARVELO_VERSION "\n");
  }
  Ran r = RunAsUser({Copy("stage") + "/usr/lib/tarvelo/ResHacker.exe", "--version"}, Env());
  EXPECT_EQ(r.out, std::string("tarvelo-rsrc ") + TARVELO_VERSION "\n");
}

struct IconCase {
  const char* name;
  bool window;         // the window's create flow, else tarvelo-cli --icon
  const char* copy;    // "stage", or "bare" (no editor beside the window)
  bool xdgDataHome;    // XDG_DATA_HOME set to a folder of the test's
  bool unpackedForUser;
};

TEST_F(Installed, IconStepWorksForAUserWhoCannotWriteTheInstalledFolders) {
  const IconCase cases[] = {
      // The package's editor in lib/tarvelo/ serves the CLI as it serves the window.
      {"cli, editor in the package", false, "stage", false, false},
      {"cli, no editor, default data folder", false, "bare", false, true},
      {"cli, no editor, XDG_DATA_HOME", false, "bare", true, true},
      {"window, editor beside it", true, "stage", false, false},
      {"window, no editor beside it", true, "bare", true, true},
  };
  const std::vector<std::string> want = IcoImages(icon_);
  ASSERT_FALSE(want.empty());
  int n = 0;
  for (const IconCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = UserFolder(base_ + "/home" + std::to_string(++n));
    const std::string xdg = base_ + "/xdg" + std::to_string(n);
    std::vector<std::string> env = {"HOME=" + home, "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    if (c.xdgDataHome) env.push_back("XDG_DATA_HOME=" + UserFolder(xdg));
    const std::string userCopy = (c.xdgDataHome ? xdg : home + "/.local/share") + "/tarvelo/ResHacker.exe";
    const std::string beside = Copy(c.copy) + "/usr/lib/tarvelo/ResHacker.exe";
    const std::string installer = work_ + "/setup" + std::to_string(n) + ".exe";
    const auto before = Listing(Copy(c.copy));

    Ran r;
    if (c.window) {
      env.insert(env.end(), {"QT_QPA_PLATFORM=offscreen", "LD_PRELOAD=" WINDOW_DRIVER,
                             "TARVELO_DRIVE_ARCHIVE=" + work_ + "/app.7z", "TARVELO_DRIVE_SFX=" + installer,
                             "TARVELO_DRIVE_ICON=" + icon_});
      r = RunAsUser({Copy(c.copy) + "/usr/bin/tarvelo"}, env);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      // the field shows the editor that the step uses
      EXPECT_NE(r.out.find("editor-placeholder " + (c.unpackedForUser ? userCopy : beside) + "\n"), std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("finish " + installer + "\n"), std::string::npos) << r.out;
    } else {
      r = RunAsUser({Copy(c.copy) + "/usr/bin/tarvelo-cli", "--archive", work_ + "/app.7z", "--output", installer,
                     "--icon", icon_, "--quiet"},
                    env);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    EXPECT_TRUE(WaitForGroup(installer, want)) << "icon group 101 is not the icon's";
    EXPECT_EQ(fs::exists(userCopy), c.unpackedForUser);
    EXPECT_EQ(fs::exists(home + "/.local/share/tarvelo"), c.unpackedForUser && !c.xdgDataHome);
    if (c.unpackedForUser) EXPECT_EQ(ReadFile(userCopy), ReadFile(kBin + "/tarvelo-rsrc"));
    EXPECT_EQ(Listing(Copy(c.copy)), before) << "the installed copy changed";
    // the archive behind the module is intact after the edit
    Ran list = testsupport::Run({kBin + "/tarvelo-unsfx", installer, "--list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("readme.txt"), std::string::npos);
  }
}

TEST_F(Installed, UnpackedEditorIsWrittenOnceAndThenUsed) {
  const std::string userCopy = home_ + "/.local/share/tarvelo/ResHacker.exe";
  struct stat first {}, second {};
  for (int run = 0; run < 2; ++run) {
    const std::string installer = work_ + "/again" + std::to_string(run) + ".exe";
    Ran r = RunAsUser({Copy("bare") + "/usr/bin/tarvelo-cli", "--archive", work_ + "/app.7z", "--output", installer,
                       "--icon", icon_, "--quiet"},
                      Env());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(GroupImages(installer, "101", "0"), IcoImages(icon_));
    ASSERT_EQ(stat(userCopy.c_str(), run == 0 ? &first : &second), 0);
  }
  EXPECT_EQ(first.st_ino, second.st_ino);
  EXPECT_EQ(first.st_mtim.tv_sec, second.st_mtim.tv_sec);
  EXPECT_EQ(first.st_mtim.tv_nsec, second.st_mtim.tv_nsec);
  // a private folder: only its user reads what is run from it
  struct stat folder {};
  ASSERT_EQ(stat((home_ + "/.local/share/tarvelo").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

}  // namespace
