#pragma once
// Starting programs from one Windows-style command line, in place of WinExec.
// The line is split into a program and its arguments by the Windows rules and
// the program is executed directly: no shell ever sees the line.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
};
struct RunProgramOutcome : RunOutcome {
  std::string output;  // standard output, when no onOutput was given
  std::string errors;  // standard error
  bool timedOut = false;  // killed after RunProgramOptions::timeoutSeconds
};

// Runs the program, standard input on /dev/null, and waits for it. A program
// that is not found reports started == false and notFound == true.
RunProgramOutcome RunProgram(const std::vector<std::string>& argv, const RunProgramOptions& options = {});

}  // namespace tarvelo::platform
