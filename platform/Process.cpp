#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/File.h"
#include "platform/Platform.h"
#include "platform/UniqueFd.h"

extern char** environ;

namespace tarvelo::platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct Piece {
  std::string text;
  std::size_t end = 0;    // index just after the piece
  bool quoted = false;    // a double quote took part in it
};

// One argument starting at `i` (not a blank).
Piece ParseOne(std::string_view line, std::size_t i) {
  Piece p;
  bool inQuotes = false;
  const std::size_t n = line.size();
  while (i < n) {
    char c = line[i];
    if (!inQuotes && IsBlank(c)) break;
    if (c == '\\') {
      std::size_t j = i;
      while (j < n && line[j] == '\\') ++j;
      std::size_t count = j - i;
      if (j < n && line[j] == '"') {
        p.text.append(count / 2, '\\');
        if (count % 2) {
          p.text += '"';
          p.quoted = true;
          i = j + 1;
        } else {
          i = j;  // the quote opens or closes
        }
      } else {
        p.text.append(count, '\\');
        i = j;
      }
      continue;
    }
    if (c == '"') {
      p.quoted = true;
      if (inQuotes && i + 1 < n && line[i + 1] == '"') {
        p.text += '"';
        i += 2;
        continue;
      }
      inQuotes = !inQuotes;
      ++i;
      continue;
    }
    p.text += c;
    ++i;
  }
  p.end = i;
  return p;
}

std::size_t SkipBlanks(std::string_view line, std::size_t i) {
  while (i < line.size() && IsBlank(line[i])) ++i;
  return i;
}

std::vector<std::string> SplitFrom(std::string_view line, std::size_t i) {
  std::vector<std::string> out;
  for (i = SkipBlanks(line, i); i < line.size(); i = SkipBlanks(line, i)) {
    Piece p = ParseOne(line, i);
    out.push_back(std::move(p.text));
    i = p.end;
  }
  return out;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// $PATH, or the system's folders without it.
std::string_view PathVariable() {
  const char* path = std::getenv("PATH");
  return path ? path : "/usr/local/bin:/usr/bin:/bin";
}

// The absolute folders of a PATH value, in order (see FindProgram).
std::vector<std::string> AbsoluteFolders(std::string_view dirs) {
  std::vector<std::string> out;
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (!dir.empty() && dir[0] == '/') out.emplace_back(dir);
  }
  return out;
}

// A name without a slash as FindProgram finds it; any other name, or one not
// found, as it is.
std::string Locate(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return name;
  std::string found = FindProgram(name);
  return found.empty() ? name : found;
}

// The program and its arguments as the process will get them: argv[0] is the
// path executed.
std::vector<std::string> BuildArgv(std::string_view line, const StartOptions& options) {
  std::size_t start = SkipBlanks(line, 0);
  if (start >= line.size()) return {};
  Piece first = ParseOne(line, start);
  std::string program = first.text;
  std::size_t restAt = first.end;
  if (!first.quoted && !FileExists(Locate(program))) {
    // Windows' search for an unquoted name with blanks: take in the next
    // word, blanks and all, until a file is found.
    std::size_t end = first.end;
    while (end < line.size()) {
      std::size_t next = SkipBlanks(line, end);
      if (next >= line.size()) break;
      std::size_t wordEnd = next;
      while (wordEnd < line.size() && !IsBlank(line[wordEnd])) ++wordEnd;
      std::string candidate(line.substr(start, wordEnd - start));
      if (candidate.find('"') != std::string::npos) break;
      if (FileExists(candidate)) {
        program = candidate;
        restAt = wordEnd;
        break;
      }
      end = wordEnd;
    }
  }
  std::vector<std::string> argv;
  std::string path = Locate(program);
  if (options.windowsProgramsThroughWine && IsWindowsProgram(path)) {
    std::string wine = FindWine();
    if (!wine.empty()) argv.push_back(wine);
  }
  argv.push_back(path);
  for (std::string& a : SplitFrom(line, restAt)) argv.push_back(std::move(a));
  return argv;
}

std::vector<char*> CArgv(std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (std::string& a : argv) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

// Ours with `set` ("NAME=value") over it; the strings stay in `set` and environ.
std::vector<char*> Environment(std::vector<std::string>& set) {
  std::vector<char*> out;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& s : set) replaced = replaced || (s.size() > name.size() && s.compare(0, name.size(), name) == 0 && s[name.size()] == '=');
    if (!replaced) out.push_back(*e);
  }
  for (std::string& s : set) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

void ResetSignals() {
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);  // fails harmlessly for KILL/STOP
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void CloseFrom(int first, int maxFd) {
  if (close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
  for (int fd = first; fd < maxFd; ++fd) ::close(fd);
}

int MaxFd() {
  long m = sysconf(_SC_OPEN_MAX);
  return m > 0 && m < 65536 ? static_cast<int>(m) : 65536;
}

pid_t WaitFor(pid_t pid, int* status) {
  for (;;) {
    pid_t r = waitpid(pid, status, 0);
    if (r >= 0 || errno != EINTR) return r;
  }
}

// The absolute path of a program (a name looked up on PATH, a relative path
// taken from our folder), or empty when there is none. Absolute, as the child
// changes folder before it executes it.
std::string FindOnPath(const std::string& name) {
  std::string found = Locate(name);
  if (found.find('/') == std::string::npos || !IsExecutableFile(found)) return {};
  if (found[0] == '/') return found;
  char* here = getcwd(nullptr, 0);
  if (!here) return {};
  std::string absolute = std::string(here) + "/" + found;
  std::free(here);
  return absolute;
}

std::string CannotStart(const std::string& program, int error) {
  return "cannot start " + program + ": " + std::strerror(error);
}

// A pipe whose ends the parent closes on every way out.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() = default;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() { Close(); }
  bool Open() { return pipe2(fd, O_CLOEXEC) == 0; }
  int Read() const { return fd[0]; }
  int Write() const { return fd[1]; }
  int ReleaseRead() { return std::exchange(fd[0], -1); }
  void CloseWrite() {
    if (fd[1] >= 0) ::close(fd[1]);
    fd[1] = -1;
  }
  void Close() {
    CloseWrite();
    if (fd[0] >= 0) ::close(fd[0]);
    fd[0] = -1;
  }
};

// What the child's standard streams become: a descriptor of ours, or one of these.
constexpr int kInherit = -1;  // ours, as they are
constexpr int kNoStream = -2;  // closed

// Everything the child needs, made before the fork: after it the child may
// not allocate.
struct Launch {
  std::vector<char*> argv;  // argv[0] is the path executed; ends with a null
  int stdio[3] = {kInherit, kInherit, kInherit};
  const char* workingDirectory = nullptr;  // null: ours
  bool detach = false;  // a session of its own, adopted by init: nobody waits for the program
  char** envp = environ;
};

// In the child, from the fork on: async-signal-safe calls only. A failure
// before the program runs goes to the parent as errno on `report`.
[[noreturn]] void Fail(int report) {
  int e = errno;
  ssize_t ignored = ::write(report, &e, sizeof e);
  (void)ignored;
  _exit(127);
}

[[noreturn]] void BecomeProgram(const Launch& launch, int report, int maxFd) {
  if (launch.detach) {
    setsid();
    if (fork() != 0) _exit(0);  // init adopts the grandchild
  }
  // Each descriptor to be placed is lifted above 0-3 first, so that no dup2
  // below overwrites a descriptor another one is still to be taken from.
  int from[4] = {launch.stdio[0], launch.stdio[1], launch.stdio[2], report};
  for (int& fd : from)
    if (fd >= 0 && (fd = fcntl(fd, F_DUPFD_CLOEXEC, 4)) < 0) Fail(report);
  report = from[3];
  for (int i = 0; i < 3; ++i) {
    if (from[i] >= 0 && dup2(from[i], i) < 0) Fail(report);
    if (from[i] == kNoStream) ::close(i);
  }
  // The report pipe on 3, closed by a successful exec; everything else of ours goes.
  if (dup3(report, 3, O_CLOEXEC) < 0) Fail(report);
  report = 3;
  CloseFrom(4, maxFd);
  ResetSignals();
  if (launch.workingDirectory && chdir(launch.workingDirectory) != 0) Fail(report);
  execve(launch.argv[0], launch.argv.data(), launch.envp);
  Fail(report);
}

// A started child, or why none could be started (`error`, an errno).
struct Child {
  pid_t pid = -1;
  int error = 0;
  UniqueFd report;  // the child's errno when its exec failed; closed by a successful one
};

// The one fork and exec of this file.
Child Spawn(const Launch& launch) {
  const int maxFd = MaxFd();
  Pipe report;
  if (!report.Open()) return Child{-1, errno, UniqueFd()};
  pid_t pid = fork();
  if (pid == 0) BecomeProgram(launch, report.Write(), maxFd);
  if (pid < 0) return Child{-1, errno, UniqueFd()};
  report.CloseWrite();
  return Child{pid, 0, UniqueFd(report.ReleaseRead())};
}

// `argv` (argv[0] found already) with the working folder and variables of
// `options`, its standard streams on /dev/null.
Child SpawnWithoutStreams(std::vector<std::string>& argv, const RunProgramOptions& options, bool detach) {
  std::vector<std::string> set = options.environment;
  std::vector<char*> envp = Environment(set);
  UniqueFd devnull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  const int none = devnull.get() >= 0 ? devnull.get() : kNoStream;
  Launch launch{CArgv(argv), {none, none, none},
                options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(), detach, envp.data()};
  return Spawn(launch);
}

// Waits for the child's exec and then for its end, and says how it went.
void Reap(Child& child, const std::string& program, RunOutcome& outcome) {
  int err = 0;
  ssize_t n;
  do {
    n = ::read(child.report.get(), &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  int status = 0;
  if (WaitFor(child.pid, &status) < 0) {
    outcome.problem = "lost the process of " + program;
    return;
  }
  if (n == static_cast<ssize_t>(sizeof err)) {
    outcome.problem = CannotStart(program, err);
    return;
  }
  outcome.started = true;
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
}

// Reads the program's standard output and error together, so that neither
// pipe can fill up and stall it, until both end or the time is up (then the
// program is killed).
void Collect(int out, int err, pid_t child, const RunProgramOptions& options, RunProgramOutcome& outcome) {
  struct pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  int open = 2;
  char buffer[16384];
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
  while (open > 0) {
    int wait = -1;
    if (options.timeoutSeconds > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        kill(child, SIGKILL);
        outcome.timedOut = true;
        return;
      }
      wait = static_cast<int>(std::min<long long>(left, 60000));
    }
    int r = poll(fds, 2, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open;
        continue;
      }
      std::string_view piece(buffer, static_cast<std::size_t>(n));
      if (i == 1) {
        outcome.errors.append(piece);
      } else if (options.onOutput) {
        options.onOutput(piece);
      } else {
        outcome.output.append(piece);
      }
    }
  }
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) { return SplitFrom(line, 0); }

std::string FindProgram(const std::string& name) { return FindProgram(name, PathVariable()); }

std::string FindProgram(const std::string& name, std::string_view dirs) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  for (const std::string& dir : AbsoluteFolders(dirs))
    if (std::string candidate = dir + "/" + name; IsExecutableFile(candidate)) return candidate;
  return {};
}

bool FolderOnPath(const std::string& folder) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  const std::string self = RealPath(folder);
  if (self.empty()) return false;
  for (const std::string& dir : AbsoluteFolders(path))
    if (RealPath(dir) == self) return true;
  return false;
}

std::string FindWine() { return FindWine("/usr/lib/wine/wine64", PathVariable()); }

std::string FindWine(const std::string& fixedLoader, std::string_view dirs) {
  if (IsExecutableFile(fixedLoader)) return fixedLoader;
  for (const char* name : {"wine64", "wine"})
    if (std::string found = FindProgram(name, dirs); !found.empty()) return found;
  return {};
}

bool IsWindowsProgram(const std::string& path) {
  FileProblem problem;
  std::optional<InputFile> file = InputFile::TryOpen(path, problem);
  char head[2] = {};
  std::size_t got = 0;
  return file && file->ReadAt(0, head, 2, &got) && got == 2 && head[0] == 'M' && head[1] == 'Z';
}

std::string QuoteCommandLinePath(std::string_view path) {
  std::string out;
  std::size_t backslashes = 0;
  for (char c : path) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    out += c;
    backslashes = 0;
  }
  out.append(backslashes * 2, '\\');  // they stand before the closing quote
  return out;
}

void StartCommandLine(std::string_view line, const StartOptions& options) {
  std::vector<std::string> argv = BuildArgv(line, options);
  if (argv.empty()) return;
  Child child = SpawnWithoutStreams(argv, {}, true);
  // Only the child in between is waited for: it ends as soon as it has
  // forked, and the program's exec is neither awaited nor reported.
  int status = 0;
  if (child.pid > 0) WaitFor(child.pid, &status);
}

RunOutcome RunCommandLine(std::string_view line, const StartOptions& options) {
  RunOutcome outcome;
  std::vector<std::string> argv = BuildArgv(line, options);
  if (argv.empty()) {
    outcome.problem = "the command line names no program";
    return outcome;
  }
  // Standard error stays ours, so that the program's messages are seen.
  UniqueFd devnull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  const int in = devnull.get() >= 0 ? devnull.get() : kInherit;
  Launch launch{CArgv(argv), {in, in, kInherit}};
  Child child = Spawn(launch);
  if (child.pid < 0) {
    outcome.problem = CannotStart(argv[0], child.error);
    return outcome;
  }
  Reap(child, argv[0], outcome);
  return outcome;
}

RunProgramOutcome RunProgram(const std::vector<std::string>& args, const RunProgramOptions& options) {
  RunProgramOutcome outcome;
  if (args.empty()) {
    outcome.problem = "no program named";
    return outcome;
  }
  std::vector<std::string> argv = args;
  argv[0] = FindOnPath(args[0]);
  if (argv[0].empty()) {
    outcome.notFound = true;
    outcome.problem = args[0] + " was not found";
    return outcome;
  }
  UniqueFd devnull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  Pipe out, err;
  if (devnull.get() < 0 || !out.Open() || !err.Open()) {
    outcome.problem = CannotStart(argv[0], errno);
    return outcome;
  }
  std::vector<std::string> set = options.environment;
  std::vector<char*> envp = Environment(set);
  Launch launch{CArgv(argv), {devnull.get(), out.Write(), err.Write()},
                options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(), false, envp.data()};
  Child child = Spawn(launch);
  if (child.pid < 0) {
    outcome.problem = CannotStart(argv[0], child.error);
    return outcome;
  }
  out.CloseWrite();
  err.CloseWrite();
  try {
    Collect(out.Read(), err.Read(), child.pid, options, outcome);
  } catch (...) {
    // onOutput gave up on the program (a cancelled request): it ends before the caller goes on.
    kill(child.pid, SIGKILL);
    out.Close();
    err.Close();
    int status = 0;
    WaitFor(child.pid, &status);
    throw;
  }
  // Closed before the wait: a program still writing gets EPIPE instead of blocking.
  out.Close();
  err.Close();
  Reap(child, argv[0], outcome);
  return outcome;
}

bool StartProgramDetached(const std::vector<std::string>& args, const RunProgramOptions& options) {
  if (args.empty()) return false;
  std::vector<std::string> argv = args;
  argv[0] = FindOnPath(args[0]);
  if (argv[0].empty()) return false;
  Child child = SpawnWithoutStreams(argv, options, true);
  // Only the child in between is waited for, as in StartCommandLine.
  int status = 0;
  if (child.pid > 0) WaitFor(child.pid, &status);
  return true;
}

StartedProgram::StartedProgram(StartedProgram&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)),
      ended_(std::move(o.ended_)),
      report_(std::move(o.report_)),
      program_(std::move(o.program_)),
      problem_(std::move(o.problem_)) {}

StartedProgram::~StartedProgram() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  WaitFor(pid_, &status);
}

RunOutcome StartedProgram::Wait() {
  RunOutcome outcome;
  if (pid_ <= 0) {
    outcome.problem = problem_;
    return outcome;
  }
  Child child{std::exchange(pid_, -1), 0, std::move(report_)};
  Reap(child, program_, outcome);
  return outcome;
}

StartedProgram StartProgram(const std::vector<std::string>& args, const RunProgramOptions& options) {
  if (args.empty()) return StartedProgram("no program named");
  std::vector<std::string> argv = args;
  argv[0] = FindOnPath(args[0]);
  if (argv[0].empty()) return StartedProgram(args[0] + " was not found");
  Child child = SpawnWithoutStreams(argv, options, false);
  if (child.pid < 0) return StartedProgram(CannotStart(argv[0], child.error));
  // Readable when the program ends: an event loop watches it like any descriptor.
  // (By its number: glibc 2.36 declares pidfd_open without C linkage.)
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, child.pid, 0));
  if (ended < 0) {
    const int err = errno;
    kill(child.pid, SIGKILL);
    int status = 0;
    WaitFor(child.pid, &status);
    return StartedProgram(CannotStart(argv[0], err));
  }
  return StartedProgram(child.pid, UniqueFd(ended), std::move(child.report), argv[0]);
}

}  // namespace tarvelo::platform
