// The file layer every reader and writer of the builder goes through: only
// regular files are read, without ever waiting on a FIFO or a device; a size
// limit holds even for a file that grows; a replaced file is either the old
// one or the whole new one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

#include "TestKit.h"
#include "platform/File.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::platform::FileError;
using tarvelo::platform::FileProblem;
using tarvelo::platform::InputFile;
using tarvelo::platform::MakeFolderBeside;
using tarvelo::platform::OutputFile;
using tarvelo::platform::ReadWholeFile;
using tarvelo::platform::ReplacementFile;
using tarvelo::platform::ReplaceWholeFile;
using tarvelo::platform::SaveWholeFile;
using testkit::ReadFile;
using testkit::ScratchDir;
using testkit::WriteFile;
using Kind = FileProblem::Kind;

// What an open comes to, run where a hang is caught: a FIFO that made the
// open wait is given a writer, which lets the open return and the test fail
// instead of hanging.
struct Opened {
  bool open = false;
  FileProblem problem;
  std::string message;  // what InputFile::Open throws
};

Opened OpenGuarded(const std::string& path) {
  auto result = std::async(std::launch::async, [path] {
    Opened o;
    o.open = InputFile::TryOpen(path, o.problem).has_value();
    try {
      InputFile::Open(path);
    } catch (const FileError& e) {
      o.message = e.what();
    }
    return o;
  });
  if (result.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
    ADD_FAILURE() << "opening " << path << " waited";
    while (result.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout) {
      int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  }
  return result.get();
}

std::vector<std::string> Leftovers(const ScratchDir& dir) {
  std::vector<std::string> left;
  for (const std::string& name : dir.List())
    if (name.find(".tarvelo-") != std::string::npos) left.push_back(name);
  return left;
}

// Runs `body` in a child process (limits and a changed user stay there) and
// returns its exit status.
template <class Body>
int InChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(InputFile, AnythingButARegularFileIsRefusedWithoutWaiting) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("fifo", (dir / "link-to-fifo").c_str()), 0);
  fs::create_directory(dir / "folder");
  // A FIFO whose writer is there but never writes must not hold a read up either.
  ASSERT_EQ(mkfifo((dir / "held").c_str(), 0600), 0);
  int reader = ::open((dir / "held").c_str(), O_RDONLY | O_NONBLOCK);
  int writer = ::open((dir / "held").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);

  const struct {
    std::string path;
    Kind kind;
    std::string message;
  } cases[] = {
      {dir / "fifo", Kind::NotRegular, dir / "fifo" + " is a FIFO, not a regular file"},
      {dir / "link-to-fifo", Kind::NotRegular, dir / "link-to-fifo" + " is a FIFO, not a regular file"},
      {dir / "held", Kind::NotRegular, dir / "held" + " is a FIFO, not a regular file"},
      {"/dev/zero", Kind::NotRegular, "/dev/zero is a device, not a regular file"},
      {"/dev/null", Kind::NotRegular, "/dev/null is a device, not a regular file"},
      {dir / "folder", Kind::NotRegular, dir / "folder" + " is a folder, not a regular file"},
      {dir / "missing", Kind::System, "cannot open " + dir / "missing" + ": No such file or directory"},
      {"", Kind::System, "cannot open \"\": No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Opened o = OpenGuarded(c.path);
    EXPECT_FALSE(o.open);
    EXPECT_EQ(o.problem.kind, c.kind);
    EXPECT_EQ(o.message, c.message);
    // The words a caller puts after "cannot read <what> <path>: ".
    if (c.kind == Kind::NotRegular) {
      EXPECT_EQ(o.problem.Reason(), "not a regular file");
    }
  }
  ::close(writer);
  ::close(reader);
}

TEST(InputFile, ReadsTheFileItOpenedEvenWhenTheNameIsTakenOver) {
  ScratchDir dir;
  const std::string bytes = testkit::NoiseBytes(300000);
  WriteFile(dir / "data", bytes);
  ASSERT_EQ(symlink("data", (dir / "link").c_str()), 0);
  InputFile in = InputFile::Open(dir / "link");  // a link the caller named is followed
  EXPECT_EQ(in.size(), bytes.size());
  EXPECT_EQ(fcntl(in.fd(), F_GETFL) & O_NONBLOCK, 0) << "reads wait for the disk as usual";

  // Another process of the user swaps the name for something else.
  WriteFile(dir / "other", "swapped");
  ASSERT_EQ(rename((dir / "other").c_str(), (dir / "data").c_str()), 0);
  EXPECT_EQ(in.ReadAll(1 << 20), bytes);
  char tail[4];
  std::size_t got = 0;
  ASSERT_TRUE(in.ReadAt(bytes.size() - 2, tail, sizeof tail, &got));
  EXPECT_EQ(std::string(tail, got), bytes.substr(bytes.size() - 2));
}

TEST(InputFile, SizeLimitsAreKeptAndNamed) {
  ScratchDir dir;
  WriteFile(dir / "empty", "");
  const struct {
    const char* name;
    std::size_t size, limit;
    std::string refusal;  // empty: read whole
  } cases[] = {
      {"empty", 0, 0, ""},
      {"at the limit", 1000, 1000, ""},
      {"one byte over", 1001, 1000, "larger than 1000 bytes"},
      {"KiB", 64 * 1024 + 1, 64 * 1024, "larger than 64 KiB"},
      {"MiB", (4u << 20) + 1, 4u << 20, "larger than 4 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    const std::string bytes = testkit::NoiseBytes(c.size);
    WriteFile(path, bytes);
    if (c.refusal.empty()) {
      EXPECT_EQ(ReadWholeFile(path, c.limit), bytes);
      continue;
    }
    try {
      ReadWholeFile(path, c.limit);
      ADD_FAILURE() << "read";
    } catch (const FileError& e) {
      EXPECT_EQ(e.problem().kind, Kind::TooLarge);
      EXPECT_EQ(e.reason(), c.refusal);
      EXPECT_EQ(std::string(e.what()), "cannot read " + path + ": " + c.refusal);
    }
  }
}

TEST(InputFile, AFileThatGrowsPastTheLimitAfterTheOpenIsRefused) {
  ScratchDir dir;
  WriteFile(dir / "grows", std::string(100, 'a'));
  InputFile in = InputFile::Open(dir / "grows");
  {
    std::ofstream more(dir / "grows", std::ios::app | std::ios::binary);
    more << std::string(5000, 'b');
  }
  EXPECT_THROW(in.ReadAll(1000), FileError);
  EXPECT_EQ(in.ReadAll(5100), std::string(100, 'a') + std::string(5000, 'b'));
  // Files the kernel makes up report no size and still have bytes.
  EXPECT_NE(ReadWholeFile("/proc/self/status", 1 << 20).find("Pid:"), std::string::npos);
}

TEST(ReplaceWholeFile, TheNewBytesArriveInOneStepBesideReadersOfTheOld) {
  ScratchDir dir;
  const std::string target = dir / "out.bin";
  WriteFile(target, "old");
  InputFile reader = InputFile::Open(target);
  const std::string bytes = testkit::NoiseBytes(200000);
  ReplaceWholeFile(target, bytes);
  EXPECT_EQ(ReadFile(target), bytes);
  EXPECT_EQ(reader.ReadAll(100), "old") << "an open reader keeps the file it had";
  EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
  // A new name is made as well.
  ReplaceWholeFile(dir / "new.bin", "fresh");
  EXPECT_EQ(ReadFile(dir / "new.bin"), "fresh");
}

// A file the user saves: through a link into the file it names, keeping that
// file's mode; a link that names nothing is replaced by the file.
TEST(SaveWholeFile, ALinkSavesIntoItsFileAndTheFileKeepsItsMode) {
  ScratchDir dir;
  fs::create_directory(dir / "real");
  const std::string real = dir / "real/app.json";
  WriteFile(real, "old");
  chmod(real.c_str(), 0640);
  fs::create_symlink("real/app.json", dir / "link.json");
  SaveWholeFile(dir / "link.json", "new");
  EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
  EXPECT_EQ(ReadFile(real), "new");
  struct stat st;
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});

  fs::create_symlink("nowhere.json", dir / "dangling.json");
  SaveWholeFile(dir / "dangling.json", "made");
  EXPECT_FALSE(fs::is_symlink(dir / "dangling.json"));
  EXPECT_EQ(ReadFile(dir / "dangling.json"), "made");
  EXPECT_FALSE(fs::exists(dir / "nowhere.json"));

  fs::create_directory(dir / "folder");
  EXPECT_THROW(SaveWholeFile(dir / "folder", "x"), FileError);
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(ReplaceWholeFile, AFailedWriteLeavesTheOldFileAndNoTrace) {
  ScratchDir dir;
  const std::string target = dir / "keep.bin";
  WriteFile(target, "the user's file");
  fs::create_directory(dir / "folder");
  WriteFile(dir / "folder/inside", "x");

  // The disk fills up mid-write: a file size limit does that to any user.
  int status = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      ReplaceWholeFile(target, std::string(100000, 'n'));
    } catch (const FileError& e) {
      return std::string(e.what()).find("cannot write " + dir.path().string() + "/.keep.bin.tarvelo-") == 0 ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(target), "the user's file");

  // A folder where the file would go is refused before anything is written.
  EXPECT_THROW(ReplaceWholeFile(dir / "folder", "new"), FileError);
  EXPECT_EQ(ReadFile(dir / "folder/inside"), "x");
  EXPECT_THROW(ReplaceWholeFile("", "new"), FileError);
  EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
}

TEST(ReplaceWholeFile, AFolderThatMayNotBeWrittenKeepsItsFile) {
  // Root writes everywhere: the attempt runs as nobody.
  ScratchDir dir;
  fs::create_directory(dir / "ro");
  const std::string target = dir / "ro/keep.bin";
  WriteFile(target, "the user's file");
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec |
                                  fs::perms::others_exec);
  int status = InChild([&] {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) return 3;
    try {
      ReplaceWholeFile(target, "new");
    } catch (const FileError& e) {
      return std::string(e.what()) ==
                     "cannot create a temporary file in " + dir / "ro" + ": Permission denied"
                 ? 0
                 : 2;
    }
    return 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(target), "the user's file");
  fs::permissions(dir / "ro", fs::perms::owner_all);
  for (const auto& e : fs::directory_iterator(dir / "ro")) EXPECT_EQ(e.path().filename(), "keep.bin");
}

TEST(ReplacementFile, DroppedWithoutCommitItLeavesNothing) {
  ScratchDir dir;
  const std::string target = dir / "out.exe";
  WriteFile(target, "old");
  std::string temp;
  {
    ReplacementFile out(target, 0600);
    temp = out.path();
    out.Write("half of it");
    EXPECT_TRUE(fs::exists(temp));
  }
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(ReadFile(target), "old");

  ReplacementFile out(target, 0600);
  out.Write("all of it");
  out.SetMode(0666);  // the mode of the file replaced, the umask aside
  out.Commit();
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(ReadFile(target), "all of it");
  EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
}


// The staging folders of the window and of tarvelo-cli: private, beside the
// output, and every refusal names the output the user gave.
TEST(MakeFolderBeside, APrivateFolderBesideTheTargetOrAnErrorNamingIt) {
  ScratchDir dir;
  const std::string target = dir / "setup.exe";
  const std::string folder = MakeFolderBeside(target);
  EXPECT_EQ(fs::path(folder).parent_path(), dir.path());
  EXPECT_EQ(fs::path(folder).filename().string().rfind(".setup.exe.tarvelo-", 0), 0u) << folder;
  struct stat st;
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_FALSE(fs::exists(target));

  const struct {
    std::string target;
    std::string says;
  } refused[] = {
      {dir / "missing/setup.exe", "cannot make a temporary folder beside " + (dir / "missing/setup.exe") + ": " +
                                      std::strerror(ENOENT)},
      {dir / std::string(PATH_MAX - 20, 'n'), std::string(": ") + std::strerror(ENAMETOOLONG)},
  };
  for (const auto& c : refused) {
    try {
      MakeFolderBeside(c.target);
      ADD_FAILURE() << "made a folder beside " << c.target;
    } catch (const FileError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
      EXPECT_EQ(e.path(), c.target);
    }
  }
  EXPECT_EQ(dir.List().size(), 1u);  // the first folder only
}

// The installer's own reader and writer: the archive may come through a
// pipe, the output may be a device; every failure names the file and the
// system's words.
TEST(OutputFile, WritesWholeFilesAndDevicesAndNamesEveryFailure) {
  ScratchDir dir;
  const std::string file = dir / "out.bin";
  WriteFile(file, std::string(50000, 'o'));
  OutputFile out = OutputFile::Create(file, 0600);
  out.Write("new");
  out.Close();
  EXPECT_EQ(ReadFile(file), "new") << "an existing file is cut to nothing first";
  OutputFile sink = OutputFile::Create("/dev/null");
  sink.Write(std::string(100000, 'x'));
  sink.Close();

  const struct {
    const char* what;
    std::string path, message;
  } failures[] = {
      {"a full device", "/dev/full", "cannot write /dev/full: No space left on device"},
      {"a missing folder", dir / "gone/out.bin", "cannot create " + dir / "gone/out.bin" + ": No such file or directory"},
      {"no name", "", "cannot create \"\": No such file or directory"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    try {
      OutputFile o = OutputFile::Create(f.path);
      o.Write("x");
      o.Close();
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), f.message);
      EXPECT_EQ(e.path(), f.path);
      EXPECT_NE(e.err(), 0);
    }
  }
}

TEST(InputFile, AStreamIsReadAsItComesAndAFolderIsRefused) {
  ScratchDir dir;
  const std::string fifo = dir / "archive.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes = testkit::NoiseBytes(300000);
  std::thread writer([&] {
    std::ofstream out(fifo, std::ios::binary);
    out << bytes;
  });
  InputFile in = InputFile::OpenStream(fifo);
  std::string got(bytes.size() + 10, '\0');
  got.resize(in.Read(got.data(), got.size()));
  writer.join();
  EXPECT_TRUE(got == bytes);

  for (const std::string& path : {dir.path().string(), std::string()}) {
    try {
      InputFile::OpenStream(path);
      ADD_FAILURE() << path << " opened";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()),
                "cannot open " + (path.empty() ? std::string("\"\"") : path) + ": " +
                    (path.empty() ? "No such file or directory" : "Is a directory"));
    }
  }
}

}  // namespace
