#pragma once
// Starting programs from one Windows-style command line, in place of WinExec.
// The line is split into a program and its arguments by the Windows rules and
// the program is executed directly: no shell ever sees the line.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UniqueFd.h"

namespace tarvelo::platform {

// Splits a command line the way Windows programs split theirs: blanks and
// tabs separate arguments outside double quotes; a double quote opens or
// closes a quoted part (inside one, "" is a literal quote); 2n backslashes
// before a quote give n backslashes and the quote acts, 2n+1 give n and a
// literal quote; other backslashes are plain characters. The first element is
// the program; the same rules apply to it, so a quoted program path that was
// built with QuoteCommandLinePath comes back intact.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The text to put between the two double quotes of a "%s" in a command line
// so that SplitCommandLine gives the path back unchanged. A Windows path is
// returned as it is; a Linux name that holds a double quote (or ends in a
// backslash) gets the Windows escapes: a backslash before each quote, and the
// backslashes in front of a quote or of the closing quote doubled.
std::string QuoteCommandLinePath(std::string_view path);

// The one PATH lookup: the first absolute folder of $PATH (of `dirs` for the
// second form; /usr/local/bin:/usr/bin:/bin without PATH) holding an
// executable regular file `name`, as a full path; empty when none does. An
// empty or relative entry means "wherever we happen to be", which for a
// builder is often a folder of untrusted files (the one being packed, a
// checkout), so it is skipped rather than resolved.
std::string FindProgram(const std::string& name);
std::string FindProgram(const std::string& name, std::string_view dirs);

// True when `folder` is one of $PATH's absolute folders, compared by what
// they resolve to: a file put there becomes a command for everyone who uses
// that PATH. False without PATH.
bool FolderOnPath(const std::string& folder);

// The wine loader: `fixedLoader` (/usr/lib/wine/wine64) when it is there,
// else wine64 or wine found as FindProgram finds them in $PATH (in `dirs`);
// empty when wine is not installed.
std::string FindWine();
std::string FindWine(const std::string& fixedLoader, std::string_view dirs);

// True when `path` is a regular file that starts with "MZ", as every Windows
// program does. Through the file layer: a FIFO of that name does not hold us.
bool IsWindowsProgram(const std::string& path);

struct StartOptions {
  // Run a Windows program (a file that starts with "MZ") through wine when
  // wine is installed (/usr/lib/wine/wine64, or wine64 / wine on PATH).
  bool windowsProgramsThroughWine = false;
};

// Starts the program named first on the command line with the rest as its
// arguments and returns at once. The program runs detached: a session of its
// own, standard input and output on /dev/null, no descriptor of ours, no
// zombie left behind. Whether it could be started is not reported.
//
// An unquoted program name with blanks is looked up as Windows does: when the
// first blank-separated word names no file, longer runs of words are tried.
void StartCommandLine(std::string_view line, const StartOptions& options = {});

// The outcome of RunCommandLine.
struct RunOutcome {
  bool started = false;
  int exitCode = -1;    // when the program ended normally
  int signal = 0;       // when a signal ended it
  std::string problem;  // why it could not be started, empty otherwise
  bool notFound = false;  // the program does not exist
  bool Succeeded() const { return started && signal == 0 && exitCode == 0; }
};

// As StartCommandLine, but waits for the program to end and reports how it
// ended. Standard error stays ours so that the program's messages are seen.
RunOutcome RunCommandLine(std::string_view line, const StartOptions& options = {});

// For helper programs whose arguments are ours to give (file names may hold
// anything): argv as it is, no command line. argv[0] is made an absolute path
// before anything else (a name without a slash is looked up on the absolute
// PATH entries only; a relative path is taken from our own folder), so the
// working folder below never decides which program runs.
struct RunProgramOptions {
  std::string workingDirectory;  // empty: ours
  // Gets the program's standard output as it comes, in pieces of any size;
  // without it the output is collected into RunProgramOutcome::output. When
  // it throws, the program is killed and waited for, and the exception goes on.
  std::function<void(std::string_view)> onOutput;
  // More than this many seconds and the program is killed (SIGKILL); 0: no limit.
  int timeoutSeconds = 0;
  // Variables set for the program over ours, as "NAME=value".
  std::vector<std::string> environment = {};
};
struct RunProgramOutcome : RunOutcome {
  std::string output;  // standard output, when no onOutput was given
  std::string errors;  // standard error
  bool timedOut = false;  // killed after RunProgramOptions::timeoutSeconds
};

// Runs the program, standard input on /dev/null, and waits for it. A program
// that is not found reports started == false and notFound == true.
RunProgramOutcome RunProgram(const std::vector<std::string>& argv, const RunProgramOptions& options = {});

// Starts the program (argv[0] found as RunProgram finds it) detached, as
// StartCommandLine does, with `options.environment` set; only the
// environment and the working folder of `options` count. False when the
// program was not found.
bool StartProgramDetached(const std::vector<std::string>& argv, const RunProgramOptions& options = {});

// A program started with its standard streams on /dev/null and not waited
// for: for a caller with an event loop of its own, who watches endedFd().
class StartedProgram {
 public:
  StartedProgram() = default;
  StartedProgram(StartedProgram&& o) noexcept;
  StartedProgram& operator=(StartedProgram&&) = delete;
  // A program still running is killed and waited for.
  ~StartedProgram();

  bool started() const { return pid_ > 0; }
  const std::string& problem() const { return problem_; }  // why it did not start
  // Readable once the program has ended; -1 when it did not start.
  int endedFd() const { return ended_.get(); }
  // Waits for the end (at once when endedFd() is readable) and says how the
  // program ended; once only.
  RunOutcome Wait();

 private:
  friend StartedProgram StartProgram(const std::vector<std::string>&, const RunProgramOptions&);
  explicit StartedProgram(std::string problem) : problem_(std::move(problem)) {}
  StartedProgram(int pid, UniqueFd ended, UniqueFd report, std::string program)
      : pid_(pid), ended_(std::move(ended)), report_(std::move(report)), program_(std::move(program)) {}
  int pid_ = -1;
  UniqueFd ended_, report_;
  std::string program_, problem_;
};

// Starts the program (argv[0] found as RunProgram finds it) with
// `options.environment` and working folder; does not wait.
StartedProgram StartProgram(const std::vector<std::string>& argv, const RunProgramOptions& options = {});

}  // namespace tarvelo::platform
