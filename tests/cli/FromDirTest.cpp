// --from-dir against a folder that holds what a hostile build could leave in
// it: links out of it, loops, special files, names Windows or the module would
// misread. The scan itself natively, and tarvelo-cli with the real 7zz.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <tuple>

#include "TestKit.h"
#include "pipeline/FolderScan.h"
#include "pipeline/FromDir.h"
#include "pipeline/SettingsJson.h"
#include "pipeline/Staging.h"
#include "pipeline/Steps.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using pipeline::ScanReason;
using testkit::Quote;
using testkit::ReadFile;
using testkit::ScratchDir;
using testkit::WriteFile;

using testkit::builder::Cli;
using Result = testkit::builder::CliResult;
// As root every file can be read: tarvelo-cli then runs as nobody.
constexpr testkit::builder::RunAs kUser = testkit::builder::RunAs::Nobody;

void Link(const std::string& target, const fs::path& at) { fs::create_symlink(target, at); }

void Socket(const fs::path& at) {
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(at.string().size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, at.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << at;
  close(s);
}

// One thing that must keep a folder from being packed: how it is made, the
// scan's reason and path, and the line tarvelo-cli prints for it.
struct Offender {
  std::string path;  // relative to the folder
  ScanReason reason;
  std::string line;  // "  <path>: <words>"
  std::function<void(const fs::path& root)> make;
  bool onlyAsUser = false;  // root reads anything
};

const std::vector<Offender>& Offenders() {
  static const std::vector<Offender> table = {
      {"notes.txt", ScanReason::LinkOutside, "notes.txt: a symbolic link to a place outside the folder",
       [](const fs::path& r) { Link("../secret.txt", r / "notes.txt"); }},
      {"shadow", ScanReason::LinkOutside, "shadow: a symbolic link to a place outside the folder",
       [](const fs::path& r) { Link("/etc/passwd", r / "shadow"); }},
      {"etc", ScanReason::LinkOutside, "etc: a symbolic link to a place outside the folder",
       [](const fs::path& r) { Link("/etc", r / "etc"); }},
      {"lib/outer", ScanReason::LinkOutside, "lib/outer: a symbolic link to a place outside the folder",
       [](const fs::path& r) { Link("../../outside", r / "lib/outer"); }},
      // Out and back in still depends on the names outside.
      {"lib/roundabout", ScanReason::LinkOutside, "lib/roundabout: a symbolic link to a place outside the folder",
       [](const fs::path& r) { Link("../../app/lib/ok.txt", r / "lib/roundabout"); }},
      {"loop-a", ScanReason::LinkLoop, "loop-a: a symbolic link that leads round in a loop",
       [](const fs::path& r) { Link("loop-b", r / "loop-a"); }},
      {"loop-b", ScanReason::LinkLoop, "loop-b: a symbolic link that leads round in a loop",
       [](const fs::path& r) { Link("loop-a", r / "loop-b"); }},
      {"lib/parent", ScanReason::LinkLoop, "lib/parent: a symbolic link that leads round in a loop",
       [](const fs::path& r) { Link("..", r / "lib/parent"); }},
      {"dangling", ScanReason::LinkBroken, "dangling: a symbolic link to nothing",
       [](const fs::path& r) { Link("gone.txt", r / "dangling"); }},
      {"pipe", ScanReason::Fifo, "pipe: a FIFO, not a regular file",
       [](const fs::path& r) { ASSERT_EQ(mkfifo((r / "pipe").c_str(), 0644), 0); }},
      // Only root may make one; elsewhere the row is left out.
      {"null", ScanReason::Device, "null: a device, not a regular file",
       [](const fs::path& r) { mknod((r / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)); }},
      {"lib/sock", ScanReason::Socket, "lib/sock: a socket, not a regular file",
       [](const fs::path& r) { Socket(r / "lib/sock"); }},
      {"locked.txt", ScanReason::Unreadable, "locked.txt: cannot be read: Permission denied",
       [](const fs::path& r) {
         WriteFile((r / "locked.txt").string(), "x");
         fs::permissions(r / "locked.txt", fs::perms::none);
       },
       true},
      {"a\\b.txt", ScanReason::Backslash, "a\\\\b.txt: the name holds '\\', a folder separator on Windows",
       [](const fs::path& r) { WriteFile((r / "a\\b.txt").string(), "x"); }},
      {"tab\there.txt", ScanReason::ControlCharacter, "tab\\x09here.txt: the name holds a control character",
       [](const fs::path& r) { WriteFile((r / "tab\there.txt").string(), "x"); }},
      {"nel\xC2\x85.txt", ScanReason::ControlCharacter, "nel\\xC2\\x85.txt: the name holds a control character",
       [](const fs::path& r) { WriteFile((r / "nel\xC2\x85.txt").string(), "x"); }},
      {"latin1-\xE9t\xE9", ScanReason::NotUtf8, "latin1-\\xE9t\\xE9: the name is not valid UTF-8",
       [](const fs::path& r) { fs::create_directories(r / "latin1-\xE9t\xE9"); }},
      // Below a folder with a bad name the scan goes on.
      {"latin1-\xE9t\xE9/x\\y", ScanReason::Backslash,
       "latin1-\\xE9t\\xE9/x\\\\y: the name holds '\\', a folder separator on Windows",
       [](const fs::path& r) { WriteFile((r / "latin1-\xE9t\xE9/x\\y").string(), "x"); }},
      {"surrogate\xED\xA0\x80", ScanReason::NotUtf8, "surrogate\\xED\\xA0\\x80: the name is not valid UTF-8",
       [](const fs::path& r) { WriteFile((r / "surrogate\xED\xA0\x80").string(), "x"); }},
  };
  return table;
}

bool Made(const fs::path& root, const Offender& o) { return fs::exists(fs::symlink_status(root / o.path)); }

// app/ with good files and every offender; secret.txt and outside/ beside it.
fs::path MakeHostileFolder(const ScratchDir& dir) {
  fs::path root = dir.path() / "app";
  fs::create_directories(root / "lib");
  WriteFile(dir / "secret.txt", "the neighbour's secret\n");
  fs::create_directories(dir.path() / "outside");
  WriteFile((root / "readme.txt").string(), "fine\n");
  WriteFile((root / "lib/ok.txt").string(), "fine too\n");
  WriteFile((root / "名前.txt").string(), "a UTF-8 name is fine\n");
  for (const Offender& o : Offenders()) o.make(root);
  return root;
}

TEST(FolderScan, FindsEveryOffenderAndOnlyThem) {
  ScratchDir dir;
  fs::path root = MakeHostileFolder(dir);
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  pipeline::FolderScan scan = pipeline::ScanFolder(fd);
  close(fd);
  std::set<std::pair<std::string, ScanReason>> found, expected;
  for (const pipeline::ScanProblem& p : scan.problems) found.emplace(p.path, p.reason);
  for (const Offender& o : Offenders())
    if (Made(root, o) && (!o.onlyAsUser || geteuid() != 0)) expected.emplace(o.path, o.reason);
  EXPECT_EQ(found, expected);
  std::vector<std::string> entries;
  for (const pipeline::ScanEntry& e : scan.entries) entries.push_back(e.path);
  // Parents first, names in byte order; nothing a link outside names.
  for (const char* e : {"lib", "lib/ok.txt", "readme.txt", "名前.txt"})
    EXPECT_NE(std::find(entries.begin(), entries.end(), e), entries.end()) << e;
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const std::string& e) { return e.find("etc") == 0; }), 0);
}

TEST(FromDir, EveryOffendingPathIsListedInOneRunAndNothingIsWritten) {
  ScratchDir dir;
  fs::path root = MakeHostileFolder(dir);
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over an older installer" : "no installer yet");
    if (existed) WriteFile(dir / "setup.exe", "older");
    Result r = Cli(dir, "--from-dir app --output setup.exe", kUser);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("tarvelo-cli: the folder app holds what cannot be packed, nothing was written:\n"),
              std::string::npos)
        << r.err;
    for (const Offender& o : Offenders()) {
      if (!Made(root, o)) continue;
      EXPECT_NE(r.err.find("\n  " + o.line + "\n"), std::string::npos) << o.line << "\n" << r.err;
    }
    EXPECT_EQ(r.err.find("readme"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("名前"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("secret\n"), std::string::npos) << r.err;
    if (existed)
      EXPECT_EQ(ReadFile(dir / "setup.exe"), "older");
    else
      EXPECT_FALSE(fs::exists(dir.path() / "setup.exe"));
    // No temporary folder, no archive left beside the output.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> known = {"app", "outside", "secret.txt", "stderr.txt"};
    if (existed) known.push_back("setup.exe");
    std::sort(known.begin(), known.end());
    EXPECT_EQ(names, known);
  }
}

TEST(FromDir, ALinkInsideIsPackedAsWhatItNames) {
  ScratchDir dir;
  fs::path root = dir.path() / "app";
  fs::create_directories(root / "real/sub");
  WriteFile((root / "real/file.txt").string(), "the file\n");
  WriteFile((root / "real/sub/deep.txt").string(), "deep\n");
  fs::create_directories(root / "docs");
  Link("real/file.txt", root / "top.txt");
  Link("../real/file.txt", root / "docs/again.txt");
  Link("top.txt", root / "chain.txt");  // a link to a link
  Link("./../real/../real/sub/deep.txt", root / "docs/deep.txt");
  Result r = Cli(dir, "-q --from-dir app --output setup.exe", kUser);
  ASSERT_EQ(r.code, 0) << r.err;

  std::string listing;
  ASSERT_EQ(testkit::RunShell("7zz l -slt " + Quote(dir / "setup.exe") + " 2>&1", &listing), 0) << listing;
  EXPECT_EQ(listing.find("Symbolic Link"), std::string::npos) << listing;
  std::string log;
  ASSERT_EQ(testkit::RunShell(Quote(testkit::BinPath("tarvelo-unsfx")) + " " + Quote(dir / "setup.exe") + " -o " +
                                  Quote(dir / "out") + " 2>&1",
                              &log),
            0)
      << log;
  const fs::path out = dir.path() / "out";
  const struct {
    const char* path;
    const char* content;  // nullptr: a folder
  } expected[] = {
      {"top.txt", "the file\n"},       {"docs/again.txt", "the file\n"}, {"chain.txt", "the file\n"},
      {"docs/deep.txt", "deep\n"},     {"real/sub/deep.txt", "deep\n"},  {"real/file.txt", "the file\n"},
      {"real/sub", nullptr},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.path);
    EXPECT_FALSE(fs::is_symlink(out / e.path));
    if (e.content)
      EXPECT_EQ(ReadFile((out / e.path).string()), e.content);
    else
      EXPECT_TRUE(fs::is_directory(out / e.path));
  }
}

// Links that reach one folder many ways: two per level, twenty levels, so
// 2^20 paths lead to the deepest file. Each folder is listed once; every link
// to a folder is refused naming the folder it reaches.
TEST(FolderScan, AFolderReachedManyWaysIsListedOnceAndEveryFolderLinkRefused) {
  ScratchDir dir;
  fs::path root = dir.path() / "app";
  constexpr int kLevels = 20;
  auto level = [](int i) { return "level" + std::string(i < 10 ? "0" : "") + std::to_string(i); };
  for (int i = 0; i < kLevels; ++i) {
    fs::create_directories(root / level(i));
    WriteFile((root / level(i) / "file.txt").string(), std::to_string(i));
    if (i + 1 < kLevels) {
      Link("../" + level(i + 1), root / level(i) / "a");
      Link("../" + level(i + 1), root / level(i) / "b");
    }
  }
  // Nested too: a link met before the folder it names, one through another
  // link, one to the folder that holds it, and a file reached by a link.
  fs::create_directories(root / "real/sub");
  WriteFile((root / "real/sub/deep.txt").string(), "deep\n");
  Link("real", root / "alias");
  Link("../alias/sub", root / "real/sideways");
  Link("..", root / "real/sub/up");
  Link("alias/sub/deep.txt", root / "deep.txt");
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  pipeline::FolderScan scan = pipeline::ScanFolder(fd);
  close(fd);

  std::set<std::tuple<std::string, ScanReason, std::string>> found, expected;
  for (const pipeline::ScanProblem& p : scan.problems) found.emplace(p.path, p.reason, p.other);
  for (int i = 0; i + 1 < kLevels; ++i)
    for (const char* name : {"/a", "/b"}) expected.emplace(level(i) + name, ScanReason::FolderTwice, level(i + 1));
  expected.emplace("alias", ScanReason::FolderTwice, "real");
  expected.emplace("real/sideways", ScanReason::FolderTwice, "real/sub");
  expected.emplace("real/sub/up", ScanReason::LinkLoop, "");
  EXPECT_EQ(found, expected);
  // What the folder holds, once: the levels, each with its file, real/, real/sub/, two files there.
  EXPECT_EQ(scan.entries.size(), 2u * kLevels + 4u);
  std::vector<std::string> entries;
  for (const pipeline::ScanEntry& e : scan.entries) entries.push_back(e.path);
  for (const char* e : {"deep.txt", "real", "real/sub", "real/sub/deep.txt"})
    EXPECT_NE(std::find(entries.begin(), entries.end(), e), entries.end()) << e;
  auto deep = std::find_if(scan.entries.begin(), scan.entries.end(),
                           [](const pipeline::ScanEntry& e) { return e.path == "deep.txt"; });
  ASSERT_NE(deep, scan.entries.end());
  EXPECT_EQ(deep->source, "real/sub/deep.txt");

  // tarvelo-cli lists both paths of each and writes nothing.
  Result r = Cli(dir, "--from-dir app --output setup.exe", kUser);
  EXPECT_EQ(r.code, 2) << r.err;
  for (const char* line : {"\n  alias: a second way to the folder real, which is packed once, under its own name",
                           "\n  level00/a: a second way to the folder level01, which is packed once",
                           "\n  level18/b: a second way to the folder level19, which is packed once",
                           "\n  real/sub/up: a symbolic link that leads round in a loop\n"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "setup.exe"));
}

// Files are hard linked into the folder 7zz reads; across file systems they
// are copied with their times and permissions, and the installer is the same.
TEST(FromDir, ACopyAcrossFileSystemsPacksTheSameAsALink) {
  ScratchDir dir;
  struct stat here, shm;
  if (stat("/dev/shm", &shm) != 0 || stat(dir.path().c_str(), &here) != 0 || here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  fs::path root = dir.path() / "app";
  fs::create_directories(root / "lib");
  WriteFile((root / "lib/data.bin").string(), testkit::NoiseBytes(70000));
  WriteFile((root / "run.sh").string(), "#!/bin/sh\n");
  fs::permissions(root / "run.sh", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  // Read-only: it gets its permissions only once it is filled.
  fs::permissions(root / "lib", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  Link("lib/data.bin", root / "data.bin");
  // The files are the runner's, as a build's are: same file system, linked.
  if (geteuid() == 0) {
    ASSERT_EQ(testkit::RunShell("chown -R -h 65534:65534 " + Quote(root.string())), 0);
  }
  const std::string far = "/dev/shm/" + dir.path().filename().string() + ".exe";
  Result r = Cli(dir, "-q --from-dir app --output setup.exe", kUser);
  ASSERT_EQ(r.code, 0) << r.err;
  r = Cli(dir, "-q --from-dir app --output " + Quote(far), kUser);
  std::string copied = fs::exists(far) ? ReadFile(far) : std::string();
  fs::remove(far);
  fs::permissions(root / "lib", fs::perms::owner_all);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(copied == ReadFile(dir / "setup.exe"));
}

// A build as an ordinary user of a folder with read-only folders: the staged
// copies are read-only too, and whatever the end, nothing stays beside the
// output. 7zz is the real one, or one that fails, or one that stops the run
// with SIGTERM while the staged tree is there.
TEST(FromDir, NothingStaysBesideTheOutputOnAnyEnd) {
  const struct {
    const char* name;
    const char* fake7zz;  // nullptr: Debian's
    int code;
  } ends[] = {
      {"packed", nullptr, 0},
      {"7zz fails", "#!/bin/sh\necho broken >&2\nexit 1\n", 4},
      {"SIGTERM while packing", "#!/bin/sh\nkill -TERM $PPID\nexec >/dev/null 2>&1\nsleep 2\nexit 1\n", -1},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.name);
    ScratchDir dir;
    fs::path root = dir.path() / "app";
    fs::create_directories(root / "ro/sub");
    WriteFile((root / "top.txt").string(), "top\n");
    WriteFile((root / "ro/a.txt").string(), "a\n");
    WriteFile((root / "ro/sub/b.txt").string(), "b\n");
    Link("ro/a.txt", root / "via-link.txt");
    std::string env;
    if (end.fake7zz) {
      fs::create_directories(dir.path() / "bin");
      WriteFile(dir / "bin/7zz", end.fake7zz);
      fs::permissions(dir.path() / "bin/7zz", fs::perms::all);
      env = "PATH=" + Quote(dir / "bin") + ":/usr/bin:/bin";
    }
    if (geteuid() == 0) {
      ASSERT_EQ(testkit::RunShell("chown -R -h 65534:65534 " + Quote(root.string())), 0);
    }
    for (const char* ro : {"ro/sub", "ro"}) fs::permissions(root / ro, fs::perms::owner_read | fs::perms::owner_exec);
    Result r = Cli(dir, "-q --from-dir app --output setup.exe", kUser, env);
    if (end.code >= 0) {
      EXPECT_EQ(r.code, end.code) << r.err;
    } else {
      EXPECT_NE(r.code, 0) << r.err;
    }
    EXPECT_EQ(r.err.find("could not remove"), std::string::npos) << r.err;
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    std::set<std::string> known = {"app", "stderr.txt"};
    if (end.fake7zz) known.insert("bin");
    if (end.code == 0) known.insert("setup.exe");
    EXPECT_EQ(names, known);
    for (const char* ro : {"ro/sub", "ro"}) fs::permissions(root / ro, fs::perms::owner_all);
  }
}

// The clean-up empties a tree through handles as an ordinary user: read-only
// folders of its own are opened up, a link is removed as a link, and the
// read-only folder it names stays as it was.
TEST(Staging, EmptyFolderOpensUpItsOwnFoldersAndNeverFollowsALink) {
  ScratchDir dir;
  const fs::path tree = dir.path() / "tree", outside = dir.path() / "outside";
  fs::create_directories(outside / "keep");
  WriteFile((outside / "keep/kept.txt").string(), "kept\n");
  fs::permissions(dir.path(), fs::perms::all);
  if (geteuid() == 0) {
    ASSERT_EQ(testkit::RunShell("chown -R 65534:65534 " + Quote(dir.path().string())), 0);
  }
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec;
  fs::permissions(outside / "keep", readOnly);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    for (const char* folder : {"tree", "tree/ro", "tree/ro/sub", "tree/ro/closed"})
      if (mkdir((dir / folder).c_str(), 0755) != 0) _exit(11);
    for (const char* file : {"tree/ro/a.txt", "tree/ro/sub/b.txt", "tree/ro/closed/c.txt"}) {
      int f = open((dir / file).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
      if (f < 0) _exit(12);
      close(f);
    }
    if (symlink((outside / "keep").c_str(), (dir / "tree/ro/to-keep").c_str()) != 0 ||
        symlink((outside / "keep/kept.txt").c_str(), (dir / "tree/ro/sub/to-kept").c_str()) != 0)
      _exit(13);
    if (chmod((dir / "tree/ro/closed").c_str(), 0) != 0 || chmod((dir / "tree/ro/sub").c_str(), 0555) != 0 ||
        chmod((dir / "tree/ro").c_str(), 0555) != 0)
      _exit(14);
    int fd = open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) _exit(15);
    const int err = pipeline::EmptyFolder(fd);
    close(fd);
    _exit(err == 0 ? 0 : 20);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::is_empty(tree));
  EXPECT_EQ(ReadFile(outside / "keep/kept.txt"), "kept\n");
  EXPECT_EQ(fs::status(outside / "keep").permissions(), readOnly);
  fs::permissions(outside / "keep", fs::perms::owner_all);
}

// A neighbour swaps things between the scan and the packing: the tree 7zz
// reads is made from the scanned files only, each checked again by handle.
TEST(FromDir, WhatChangedSinceTheScanIsNeverStaged) {
  const struct {
    const char* name;
    std::function<void(const fs::path& root)> swap;
  } cases[] = {
      {"a file becomes a link out", [](const fs::path& r) {
         fs::remove(r / "lib/ok.txt");
         Link("/etc/passwd", r / "lib/ok.txt");
       }},
      {"a folder becomes a link out", [](const fs::path& r) {
         fs::rename(r / "lib", r / "lib.old");
         Link("/etc", r / "lib");
       }},
      {"a file becomes a FIFO", [](const fs::path& r) {
         fs::remove(r / "readme.txt");
         ASSERT_EQ(mkfifo((r / "readme.txt").c_str(), 0644), 0);
       }},
      {"a file is replaced by another", [](const fs::path& r) {
         WriteFile((r / "new.txt").string(), "other");
         fs::rename(r / "new.txt", r / "readme.txt");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    fs::path root = dir.path() / "app";
    fs::create_directories(root / "lib");
    WriteFile((root / "readme.txt").string(), "fine\n");
    WriteFile((root / "lib/ok.txt").string(), "fine too\n");
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    pipeline::FolderScan scan = pipeline::ScanFolder(fd);
    ASSERT_TRUE(scan.problems.empty());
    c.swap(root);
    try {
      pipeline::StageFolder(fd, scan, dir / "tree");
      ADD_FAILURE() << "staged";
    } catch (const pipeline::StepError& e) {
      EXPECT_EQ(e.exitCode(), 2);
      EXPECT_NE(std::string(e.what()).find("the folder changed while it was being packed"), std::string::npos)
          << e.what();
    }
    close(fd);
    // Nothing of what the links name reached the tree.
    for (const auto& e : fs::recursive_directory_iterator(dir.path() / "tree")) {
      EXPECT_FALSE(fs::is_symlink(e.path())) << e.path();
      if (e.is_regular_file()) {
        EXPECT_NE(ReadFile(e.path().string()).find("fine"), std::string::npos) << e.path();
      }
    }
  }
}

// Helpers are looked up on the absolute PATH entries only: a relative one
// would be taken from the folder 7zz runs in, where the packed files lie.
TEST(FromDir, ARelativePathEntryNeverRunsAProgramOfTheFolder) {
  ScratchDir dir;
  fs::path root = dir.path() / "app";
  const std::string fake = "#!/bin/sh\necho ran > " + Quote(dir / "marker") + "\nexit 1\n";
  for (const fs::path& bin : {dir.path() / "bin", root / "bin"}) {
    fs::create_directories(bin);
    WriteFile((bin / "7zz").string(), fake);
    fs::permissions(bin / "7zz", fs::perms::all);
  }
  WriteFile((root / "app.txt").string(), "x");
  fs::permissions(dir.path(), fs::perms::all);  // the fake may leave its marker
  Result r = Cli(dir, "-q --from-dir app --output setup.exe", kUser, "PATH=bin:.:/usr/bin:/bin");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "marker")) << "a program named by a relative PATH entry ran";
  EXPECT_TRUE(fs::exists(dir.path() / "setup.exe"));
}

TEST(FromDir, InputFilesThatAreNotRegularFailAtOnce) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "icon.ico").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((dir / "pass.txt").c_str(), 0644), 0);
  WriteFile(dir / "cert.p12", "not read before the check");
  std::string archive = testkit::Make7z(dir, "a.7z", {{"x.txt", "y"}});
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"--icon icon.ico", "icon.ico is a FIFO, not a regular file"},
      {"--icon /dev/null", "/dev/null is a device, not a regular file"},
      {"--sign-pkcs12 cert.p12 --sign-password-file pass.txt", "pass.txt is a FIFO, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = Cli(dir, "-q --archive a.7z --output setup.exe " + c.args, kUser);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.err, "tarvelo-cli: " + c.message + "\n");
    EXPECT_FALSE(fs::exists(dir.path() / "setup.exe"));
  }
}

TEST(FromDir, ANulInAnyTextIsRefusedNamingTheField) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"Title": "Setup\u0000RunProgram=\"x\""})", "field Title: it holds a NUL character"},
      {R"({"RunPrograms": ["a.exe", "b\u0000.exe"]})", "field RunPrograms[1]: it holds a NUL character"},
      {R"({"Shortcuts": [{"Name": "\u0000"}]})", "field Shortcuts[0].Name: it holds a NUL character"},
      {R"({"ArchiveFile": "a\u0000.7z"})", "field ArchiveFile: it holds a NUL character"},
      {R"({"FromDir": "app\u0000"})", "field FromDir: it holds a NUL character"},
      {R"({"ProductName": "Demo\u0000 Pro"})", "field ProductName: it holds a NUL character"},
      {R"({"FileVersion": "1.2\u0000"})", "field FileVersion: it holds a NUL character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    pipeline::PipelineSettings pipeline;
    try {
      pipeline::ParseSettingsJson(c.json, CodePage::Utf8(), CodePage::Utf8(), pipeline);
      ADD_FAILURE() << "accepted";
    } catch (const pipeline::SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  pipeline::VersionFields fields;
  try {
    pipeline::ParseVersionInfoJson(R"({"CompanyName": "ACME\u0000"})", fields);
    ADD_FAILURE() << "accepted";
  } catch (const pipeline::SettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("field CompanyName: it holds a NUL character"), std::string::npos)
        << e.what();
  }
  // And through tarvelo-cli, before anything is touched.
  ScratchDir dir;
  WriteFile(dir / "v.json", R"({"FileDescription": "a\u0000b"})");
  Result r = Cli(dir, "--version-info v.json --print-settings", kUser);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("v.json: field FileDescription: it holds a NUL character"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tarvelo
