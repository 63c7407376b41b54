// Folders walked by handle: a link on the way stops the walk and is named, a
// folder entered stays the one entered even when its name is taken over,
// and folders are made where the walk says.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "TestKit.h"
#include "platform/Folder.h"
#include "platform/UniqueFd.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::UniqueFd;
using tarvelo::platform::FolderChain;
using testkit::ScratchDir;
using testkit::WriteFile;

bool SameFolder(int fd, const std::string& path) {
  struct stat a, b;
  return fd >= 0 && fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

TEST(FolderChain, WalksOneNameAtATimeAndStopsAtALink) {
  ScratchDir dir;
  fs::create_directories(dir / "root/a/b/c");
  fs::create_directories(dir / "outside/c");
  fs::create_directory_symlink(dir / "outside", dir / "root/a/link");
  fs::create_directory_symlink("b", dir / "root/a/near");
  WriteFile(dir / "root/a/file", "x");
  UniqueFd root(tarvelo::platform::OpenFolder(dir / "root"));
  ASSERT_GE(root.get(), 0);
  const struct {
    std::string path;
    int err;             // 0: opened
    std::string linkAt;  // where a link stopped the walk
  } cases[] = {
      {"a/b/c", 0, ""},
      {"", 0, ""},
      {"a", 0, ""},
      {"a/link", ENOTDIR, "a/link"},
      {"a/link/c", ENOTDIR, "a/link"},
      {"a/near/c", ENOTDIR, "a/near"},  // a link inside the folder too
      {"a/b/gone", ENOENT, ""},
      {"a/file/c", ENOTDIR, ""},
      {"a/b/c", 0, ""},  // after the failures, from held folders again
  };
  FolderChain chain(root.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string linkAt;
    errno = 0;
    const int fd = chain.Open(c.path, FolderChain::kNoMaking, &linkAt);
    if (c.err == 0) {
      EXPECT_TRUE(SameFolder(fd, dir / ("root/" + c.path)));
    } else {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(errno, c.err);
    }
    EXPECT_EQ(linkAt, c.linkAt);
  }
}

TEST(FolderChain, AFolderEnteredStaysTheOneEnteredAndMakingNeverCrossesALink) {
  ScratchDir dir;
  fs::create_directories(dir / "root/a/b");
  fs::create_directories(dir / "outside");
  UniqueFd root(tarvelo::platform::OpenFolder(dir / "root"));
  FolderChain chain(root.get());
  struct stat before;
  ASSERT_EQ(stat((dir / "root/a/b").c_str(), &before), 0);
  ASSERT_GE(chain.Open("a/b"), 0);
  // Another process swaps the folder for a link to elsewhere.
  fs::rename(dir / "root/a/b", dir / "root/a/moved");
  fs::create_directory_symlink(dir / "outside", dir / "root/a/b");
  struct stat held;
  ASSERT_EQ(fstat(chain.Open("a/b"), &held), 0);
  EXPECT_EQ(held.st_ino, before.st_ino) << "the folder entered, not the link";

  FolderChain fresh(root.get());
  std::string linkAt;
  EXPECT_EQ(fresh.Open("a/b/new", 0700, &linkAt), -1);
  EXPECT_EQ(linkAt, "a/b");
  EXPECT_TRUE(fs::is_empty(dir / "outside")) << "made through the link";

  const mode_t old = umask(022);
  const int made = fresh.Open("a/new/deeper", 0750);
  umask(old);
  EXPECT_TRUE(SameFolder(made, dir / "root/a/new/deeper"));
  for (const char* f : {"root/a/new", "root/a/new/deeper"})
    EXPECT_EQ(fs::status(dir / f).permissions(), fs::perms(0750)) << f;
}

TEST(MakeDirectories, FollowsTheNamedPathAndGivesNewFoldersTheirMode) {
  ScratchDir dir;
  fs::create_directories(dir / "real");
  fs::create_directory_symlink(dir / "real", dir / "named");
  const mode_t old = umask(022);
  EXPECT_TRUE(tarvelo::platform::MakeDirectories(dir / "named/x//y", 0777));
  umask(old);
  EXPECT_TRUE(fs::is_directory(dir / "real/x/y")) << "the caller chose the name, links and all";
  EXPECT_EQ(fs::status(dir / "real/x").permissions(), fs::perms(0755));
  EXPECT_TRUE(tarvelo::platform::MakeDirectories("/"));
}

}  // namespace
