// The user's data folder, where the carried editor goes when the program's
// own folder cannot be written.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>

#include "TestKit.h"
#include "platform/Folder.h"
#include "platform/Platform.h"

namespace {

using namespace testkit;

struct DataCase {
  const char* xdg;  // nullptr: unset
  const char* home;
  const char* want;
};

TEST(UserDataDirectory, FollowsXdgDataHomeWhenItIsAbsolute) {
  const DataCase cases[] = {
      {nullptr, "/home/u", "/home/u/.local/share"},
      {"", "/home/u", "/home/u/.local/share"},
      {"relative/data", "/home/u", "/home/u/.local/share"},  // not absolute: ignored
      {"/srv/data", "/home/u", "/srv/data"},
      {nullptr, "/home/u//", "/home/u/.local/share"},
      {nullptr, "/", "/.local/share"},
  };
  const char* oldXdg = getenv("XDG_DATA_HOME");
  const char* oldHome = getenv("HOME");
  const std::string keepXdg = oldXdg ? oldXdg : "", keepHome = oldHome ? oldHome : "";
  for (const DataCase& c : cases) {
    if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1); else unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(tarvelo::platform::UserDataDirectory(), c.want) << (c.xdg ? c.xdg : "(unset)") << " " << c.home;
  }
  if (oldXdg) setenv("XDG_DATA_HOME", keepXdg.c_str(), 1); else unsetenv("XDG_DATA_HOME");
  if (oldHome) setenv("HOME", keepHome.c_str(), 1); else unsetenv("HOME");
}

TEST(MakeDirectories, CreatesPrivateParentsAndRefusesAFileInTheWay) {
  ScratchDir dir;
  const std::string deep = dir / "a/b/tarvelo";
  ASSERT_TRUE(tarvelo::platform::MakeDirectories(deep + "/"));
  for (const std::string& p : {dir / "a", dir / "a/b", deep}) {
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0) << p;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << p;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
  EXPECT_TRUE(tarvelo::platform::MakeDirectories(deep)) << "an existing folder is fine";
  WriteFile(dir / "file", "x");
  errno = 0;
  EXPECT_FALSE(tarvelo::platform::MakeDirectories(dir / "file/sub"));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_FALSE(tarvelo::platform::MakeDirectories(""));
}

}  // namespace
