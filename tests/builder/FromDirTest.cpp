// --from-dir against a folder that holds what a hostile build could leave in
// it: links out of it, loops, special files, names Windows or the module would
// misread. The scan itself natively, and tarvelo-cli with the real 7zz.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "TestKit.h"
#include "cli/FolderScan.h"
#include "cli/FromDir.h"
#include "cli/SettingsJson.h"
#include "cli/Steps.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using cli::ScanReason;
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
  cli::FolderScan scan = cli::ScanFolder(fd);
  close(fd);
  std::set<std::pair<std::string, ScanReason>> found, expected;
  for (const cli::ScanProblem& p : scan.problems) found.emplace(p.path, p.reason);
  for (const Offender& o : Offenders())
    if (Made(root, o) && (!o.onlyAsUser || geteuid() != 0)) expected.emplace(o.path, o.reason);
  EXPECT_EQ(found, expected);
  std::vector<std::string> entries;
  for (const cli::ScanEntry& e : scan.entries) entries.push_back(e.path);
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
  Link("real", root / "alias");          // a folder
  Link("./../real/../real/sub", root / "docs/sub");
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
      {"top.txt", "the file\n"},      {"docs/again.txt", "the file\n"}, {"chain.txt", "the file\n"},
      {"alias/file.txt", "the file\n"}, {"alias/sub/deep.txt", "deep\n"}, {"docs/sub/deep.txt", "deep\n"},
      {"real/sub/deep.txt", "deep\n"}, {"alias", nullptr},               {"docs/sub", nullptr},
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
    cli::FolderScan scan = cli::ScanFolder(fd);
    ASSERT_TRUE(scan.problems.empty());
    c.swap(root);
    try {
      cli::StageFolder(fd, scan, dir / "tree");
      ADD_FAILURE() << "staged";
    } catch (const cli::StepError& e) {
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
    cli::PipelineSettings pipeline;
    try {
      cli::ParseSettingsJson(c.json, CodePage::Utf8(), CodePage::Utf8(), pipeline);
      ADD_FAILURE() << "accepted";
    } catch (const cli::SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  cli::VersionFields fields;
  try {
    cli::ParseVersionInfoJson(R"({"CompanyName": "ACME\u0000"})", fields);
    ADD_FAILURE() << "accepted";
  } catch (const cli::SettingsError& e) {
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
