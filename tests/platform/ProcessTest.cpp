// The command-line starter: Windows splitting and quoting, and programs
// started for real (detached, no shell, nothing inherited, no zombie).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "TestKit.h"
#include "platform/Process.h"

namespace {

namespace fs = std::filesystem;
using namespace testkit;
using tarvelo::platform::QuoteCommandLinePath;
using tarvelo::platform::RunCommandLine;
using tarvelo::platform::SplitCommandLine;
using tarvelo::platform::StartCommandLine;
using Args = std::vector<std::string>;

const std::string kBin = TARVELO_BIN_DIR;

struct SplitCase {
  const char* line;
  Args args;
};

TEST(SplitCommandLine, FollowsTheWindowsRules) {
  const SplitCase cases[] = {
      {R"("C:\Program Files\app.exe" -a "b c")", {R"(C:\Program Files\app.exe)", "-a", "b c"}},
      {"  one\t two  ", {"one", "two"}},
      {R"(a\\\"b)", {R"(a\"b)"}},               // 2n+1 backslashes: n and a literal quote
      {R"("a\\\\" b)", {R"(a\\)", "b"}},        // 2n backslashes before a quote: n, the quote closes
      {R"(a\\b c\)", {R"(a\\b)", R"(c\)"}},     // backslashes elsewhere are plain
      {R"("a""b" c)", {R"(a"b)", "c"}},         // "" inside quotes is a quote
      {R"(x "" y)", {"x", "", "y"}},
      {R"(pre"mid dle"post)", {"premid dlepost"}},
      {R"("/opt/ResHacker.exe" -addoverwrite "/a b,c.exe","/a b,c.exe","/i.ico",IconGroup,101,0)",
       {"/opt/ResHacker.exe", "-addoverwrite", "/a b,c.exe,/a b,c.exe,/i.ico,IconGroup,101,0"}},
      {"", {}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(QuoteCommandLinePath, EveryPathComesBackAndWindowsPathsStayAsTheyAre) {
  const std::string paths[] = {R"(C:\Program Files\a b.exe)", R"(/tmp/a"b)",   R"(/tmp/a\"b)", R"(/tmp/end\)",
                               R"(/tmp/")",                    R"(/tmp/a\\"")", "/tmp/plain", R"(/x/" -delete "y)"};
  for (const std::string& p : paths) {
    EXPECT_EQ(SplitCommandLine("\"" + QuoteCommandLinePath(p) + "\" next"), (Args{p, "next"})) << p;
  }
  EXPECT_EQ(QuoteCommandLinePath(R"(C:\Program Files\a b.exe)"), R"(C:\Program Files\a b.exe)");
  EXPECT_EQ(QuoteCommandLinePath("/home/u/安装 $x;&%,1.exe"), "/home/u/安装 $x;&%,1.exe");
}

// The recorder's report: key=value lines, args in order.
struct Record {
  std::map<std::string, std::string> values;
  Args args;
};

std::optional<Record> WaitForRecord(const std::string& program) {
  const std::string path = program + ".record";
  for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!fs::exists(path)) return std::nullopt;
  Record r;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    if (line.compare(0, eq, "arg") == 0) {
      r.args.push_back(line.substr(eq + 1));
    } else {
      r.values[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return r;
}

std::string CopyRecorder(const std::string& dir, const std::string& name) {
  std::string to = dir + "/" + name;
  WriteFile(to, ReadFile(kBin + "/process_recorder"));
  chmod(to.c_str(), 0755);
  return to;
}

TEST(StartCommandLine, StartsDetachedWithTheArgumentsIntactAndNoShell) {
  ScratchDir dir;
  std::string folder = dir / "we ird,dir $HOME;&%ü";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string program = CopyRecorder(folder, "rec \"q\".bin");
  const std::string marker = dir / "pwned";
  std::string line = "\"" + QuoteCommandLinePath(program) + "\" plain \"a b,c\" \"$HOME;&%ü`id`\" " +
                     "\"x\"\"y\" \"; touch " + marker + "\" " + QuoteCommandLinePath("/p/with \"quote\"");

  StartCommandLine(line);
  auto record = WaitForRecord(program);
  ASSERT_TRUE(record) << "the program did not start";
  EXPECT_EQ(record->args, (Args{"plain", "a b,c", "$HOME;&%ü`id`", "x\"y", "; touch " + marker, "/p/with", "\"quote\""}));
  EXPECT_FALSE(fs::exists(marker)) << "a shell saw the line";
  EXPECT_NE(record->values["ppid"], std::to_string(getpid())) << "not detached";
  EXPECT_NE(record->values["sid"], std::to_string(getsid(0))) << "shares our session";
  EXPECT_EQ(record->values["tty"], "0") << "has a controlling terminal";
  EXPECT_EQ(record->values["stdin"], "/dev/null");
  EXPECT_EQ(record->values["fds"], "0,1,2") << "inherited descriptors";
  // Nothing of ours is left to wait for.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(StartCommandLine, UnquotedProgramWithBlanksIsFoundAsWindowsFindsIt) {
  ScratchDir dir;
  std::string folder = dir / "a folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string program = CopyRecorder(folder, "my setup");
  StartCommandLine(program + " one");
  auto record = WaitForRecord(program);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->args, Args{"one"});
}

TEST(StartCommandLine, AProgramThatCannotStartIsNotReported) {
  ScratchDir dir;
  StartCommandLine("\"" + dir / "missing program" + "\" -x");
  StartCommandLine(dir.path().string());  // a folder
  StartCommandLine("   ");
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(RunCommandLine, ReportsHowTheProgramEnded) {
  ScratchDir dir;
  std::string program = CopyRecorder(dir.path(), "rec");
  auto ran = RunCommandLine("\"" + program + "\" --exit-5 x");
  EXPECT_TRUE(ran.started);
  EXPECT_EQ(ran.exitCode, 5);
  EXPECT_FALSE(ran.Succeeded());
  EXPECT_TRUE(RunCommandLine("\"" + program + "\"").Succeeded());

  auto missing = RunCommandLine("\"" + dir / "nothing" + "\"");
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.problem.find("nothing"), std::string::npos) << missing.problem;

  WriteFile(dir / "not a program", "text");
  chmod((dir / "not a program").c_str(), 0755);
  EXPECT_FALSE(RunCommandLine("\"" + dir / "not a program" + "\"").started);
}

TEST(RunProgram, ArgumentsAsGivenOutputAndErrorsApartAndHowItEnded) {
  ScratchDir dir;
  std::string program = CopyRecorder(dir.path(), "rec");
  const Args args = {"$HOME;`id`", "a \"b\" c", "", "-x"};
  Args argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  auto ran = tarvelo::platform::RunProgram(argv);
  ASSERT_TRUE(ran.Succeeded()) << ran.problem;
  auto record = WaitForRecord(program);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->args, args);
  EXPECT_EQ(record->values["stdin"], "/dev/null");
  EXPECT_EQ(record->values["fds"], "0,1,2") << "inherited descriptors";

  // Both streams large at once: neither may stall the program.
  const std::string both = "head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2; pwd; exit 7";
  ran = tarvelo::platform::RunProgram({"sh", "-c", both}, {dir.path(), nullptr});
  EXPECT_EQ(ran.exitCode, 7);
  EXPECT_TRUE(ran.output == std::string(300000, '\0') + dir.path().string() + "\n");
  EXPECT_TRUE(ran.errors == std::string(200000, '\0'));
  std::string pieces;
  ran = tarvelo::platform::RunProgram({"sh", "-c", both}, {"", [&](std::string_view p) { pieces += p; }});
  EXPECT_TRUE(pieces.substr(0, 300000) == std::string(300000, '\0'));
  EXPECT_EQ(pieces.back(), '\n');
  EXPECT_EQ(ran.output, "");

  auto missing = tarvelo::platform::RunProgram({"tarvelo-no-such-program"});
  EXPECT_TRUE(missing.notFound);
  EXPECT_FALSE(missing.started);
  auto noFolder = tarvelo::platform::RunProgram({program}, {dir / "gone", nullptr});
  EXPECT_FALSE(noFolder.started);
  EXPECT_FALSE(noFolder.notFound);
  EXPECT_NE(noFolder.problem.find("No such file"), std::string::npos) << noFolder.problem;
}

}  // namespace

namespace {

// The program run is decided before the child changes folder: a relative
// PATH entry is skipped, a relative path is taken from our own folder.
TEST(RunProgram, TheWorkingFolderNeverDecidesWhichProgramRuns) {
  ScratchDir dir;
  for (const std::string& where : {std::string("bin"), std::string("work/bin")}) {
    fs::create_directories(dir / where);
    WriteFile(dir / (where + "/tarvelo-tool"), "#!/bin/sh\necho " + where + "\n");
    chmod((dir / (where + "/tarvelo-tool")).c_str(), 0755);
  }
  char* before = getcwd(nullptr, 0);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  const struct {
    std::string path, program, output;  // output "": not found
  } cases[] = {
      {"bin:/usr/bin:/bin", "tarvelo-tool", ""},
      {":/usr/bin:/bin", "tarvelo-tool", ""},
      {"./bin:/usr/bin:/bin", "tarvelo-tool", ""},
      {dir / "bin", "tarvelo-tool", "bin\n"},
      {"/usr/bin:/bin", "bin/tarvelo-tool", "bin\n"},
      {"/usr/bin:/bin", "./bin/tarvelo-tool", "bin\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("PATH=" + c.path + " " + c.program);
    setenv("PATH", c.path.c_str(), 1);
    auto ran = tarvelo::platform::RunProgram({c.program}, {dir / "work", nullptr});
    EXPECT_EQ(ran.notFound, c.output.empty()) << ran.problem;
    EXPECT_EQ(ran.output, c.output);
  }
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(chdir(before), 0);
  std::free(before);
}

}  // namespace

namespace {

// The one PATH lookup: absolute folders only, executable regular files only,
// the first one wins; wine's fixed place before PATH.
TEST(FindProgram, AbsoluteFoldersOnlyAndTheFirstExecutableFileWins) {
  ScratchDir dir;
  for (const char* d : {"plain", "folder/tool", "run", "later"}) fs::create_directories(dir / d);
  WriteFile(dir / "plain/tool", "#!/bin/sh\n");  // not executable
  for (const char* d : {"run", "later"}) {
    WriteFile(dir / (std::string(d) + "/tool"), "#!/bin/sh\n");
    chmod((dir / (std::string(d) + "/tool")).c_str(), 0755);
  }
  const std::string all = dir / "plain" + ":" + dir / "folder" + ":" + dir / "run" + ":" + dir / "later";
  const struct {
    std::string dirs, name, found;
  } cases[] = {
      {all, "tool", dir / "run/tool"},
      {dir / "later" + ":" + dir / "run", "tool", dir / "later/tool"},
      {"relative:" + dir / "later", "tool", dir / "later/tool"},
      {dir / "plain" + "::" + dir / "folder", "tool", ""},
      {"", "tool", ""},
      {all, "run/tool", ""},  // a path is no name to look up
      {all, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dirs + " " + c.name);
    EXPECT_EQ(tarvelo::platform::FindProgram(c.name, c.dirs), c.found);
  }
  EXPECT_EQ(tarvelo::platform::FindWine(dir / "run/tool", ""), dir / "run/tool");
  EXPECT_EQ(tarvelo::platform::FindWine(dir / "plain/tool", dir / "plain"), "");

  const char* oldPath = std::getenv("PATH");
  const std::string keep = oldPath ? oldPath : "";
  setenv("PATH", ("relative:" + dir / "run").c_str(), 1);
  EXPECT_TRUE(tarvelo::platform::FolderOnPath(dir / "later/../run"));
  EXPECT_FALSE(tarvelo::platform::FolderOnPath(dir / "later"));
  unsetenv("PATH");
  EXPECT_FALSE(tarvelo::platform::FolderOnPath(dir / "run"));
  setenv("PATH", keep.c_str(), 1);
}

// Only a regular file that starts with "MZ" is a Windows program; a FIFO
// with no writer is looked at without waiting.
TEST(IsWindowsProgram, OnlyARegularFileThatStartsWithMz) {
  ScratchDir dir;
  WriteFile(dir / "setup.exe", std::string("MZ\x90\0", 4) + "rest");
  WriteFile(dir / "script", "#!/bin/sh\n");
  WriteFile(dir / "short", "M");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const struct {
    std::string path;
    bool windows;
  } cases[] = {
      {dir / "setup.exe", true}, {dir / "script", false}, {dir / "short", false},
      {dir.path().string(), false}, {dir / "fifo", false}, {dir / "gone", false},
  };
  for (const auto& c : cases) EXPECT_EQ(tarvelo::platform::IsWindowsProgram(c.path), c.windows) << c.path;
}

// A program started for an event loop: its end shows on a descriptor, it
// runs with the variables given over ours, and one dropped is not left behind.
TEST(StartProgram, TheEndShowsOnADescriptorAndTheVariablesGivenAreSet) {
  ScratchDir dir;
  tarvelo::platform::RunProgramOptions options;
  options.workingDirectory = dir.path().string();
  options.environment = {"TARVELO_TEST=given here", "HOME=/nowhere"};
  tarvelo::platform::StartedProgram started =
      tarvelo::platform::StartProgram({"sh", "-c", "printf '%s|%s' \"$TARVELO_TEST\" \"$HOME\" > seen; exit 3"}, options);
  ASSERT_TRUE(started.started()) << started.problem();
  pollfd ended{started.endedFd(), POLLIN, 0};
  ASSERT_EQ(poll(&ended, 1, 60000), 1);
  const tarvelo::platform::RunOutcome outcome = started.Wait();
  EXPECT_EQ(outcome.exitCode, 3);
  EXPECT_EQ(ReadFile(dir / "seen"), "given here|/nowhere");

  tarvelo::platform::StartedProgram missing = tarvelo::platform::StartProgram({"tarvelo-no-such-program"});
  EXPECT_FALSE(missing.started());
  EXPECT_EQ(missing.endedFd(), -1);
  EXPECT_NE(missing.problem().find("was not found"), std::string::npos) << missing.problem();

  {
    tarvelo::platform::StartedProgram dropped =
        tarvelo::platform::StartProgram({"sh", "-c", "echo $$ > pid.part && mv pid.part pid && exec sleep 600"}, options);
    ASSERT_TRUE(dropped.started());
    for (int i = 0; i < 500 && !fs::exists(dir / "pid"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const pid_t pid = static_cast<pid_t>(std::stol(ReadFile(dir / "pid")));
  EXPECT_EQ(kill(pid, 0), -1) << "still running";
  EXPECT_EQ(errno, ESRCH) << "killed and waited for";

  // Detached, with the same variables.
  ASSERT_TRUE(tarvelo::platform::StartProgramDetached(
      {"sh", "-c", "printf '%s' \"$TARVELO_TEST\" > detached.part && mv detached.part detached"}, options));
  for (int i = 0; i < 500 && !fs::exists(dir / "detached"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadFile(dir / "detached"), "given here");
  EXPECT_FALSE(tarvelo::platform::StartProgramDetached({"tarvelo-no-such-program"}));
}

}  // namespace
