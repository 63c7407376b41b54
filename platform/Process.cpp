#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"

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

// A name without a slash is looked up on PATH. Only absolute entries count:
// an empty or relative one means "wherever we happen to be", which for a
// builder is often a folder of untrusted files (the one being packed, a
// checkout), so it is skipped rather than resolved.
std::string Locate(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    auto colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = std::string(dir) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return name;
}

bool StartsWithMz(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[2] = {};
  ssize_t n = ::read(fd, head, 2);
  ::close(fd);
  return n == 2 && head[0] == 'M' && head[1] == 'Z';
}

std::string FindWine() {
  if (IsExecutableFile("/usr/lib/wine/wine64")) return "/usr/lib/wine/wine64";
  for (const char* name : {"wine64", "wine"}) {
    std::string found = Locate(name);
    if (found.find('/') != std::string::npos) return found;
  }
  return {};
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
  if (options.windowsProgramsThroughWine && FileExists(path) && StartsWithMz(path)) {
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

// In a forked child: only async-signal-safe calls from here on.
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

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) { return SplitFrom(line, 0); }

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
  std::vector<char*> cargv = CArgv(argv);
  const int maxFd = MaxFd();
  int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

  pid_t child = fork();
  if (child < 0) {
    if (devnull >= 0) ::close(devnull);
    return;
  }
  if (child == 0) {
    // Child: a session of its own, then a grandchild that init adopts, so
    // that nobody has to wait for the program.
    setsid();
    pid_t grandchild = fork();
    if (grandchild != 0) _exit(0);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    } else {
      ::close(0);
      ::close(1);
      ::close(2);
    }
    CloseFrom(3, maxFd);
    ResetSignals();
    execve(cargv[0], cargv.data(), environ);
    _exit(127);
  }
  if (devnull >= 0) ::close(devnull);
  int status = 0;
  WaitFor(child, &status);
}

RunOutcome RunCommandLine(std::string_view line, const StartOptions& options) {
  RunOutcome outcome;
  std::vector<std::string> argv = BuildArgv(line, options);
  if (argv.empty()) {
    outcome.problem = "the command line names no program";
    return outcome;
  }
  std::vector<char*> cargv = CArgv(argv);
  const int maxFd = MaxFd();
  int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  // The child reports a failed exec through this pipe; a successful exec
  // closes it.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    outcome.problem = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
    if (devnull >= 0) ::close(devnull);
    return outcome;
  }
  pid_t child = fork();
  if (child < 0) {
    int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    if (devnull >= 0) ::close(devnull);
    outcome.problem = std::string("cannot start ") + argv[0] + ": " + std::strerror(err);
    return outcome;
  }
  if (child == 0) {
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
    }
    // Keep 0-2 and the report pipe; everything else of ours goes.
    if (report[1] != 3) {
      dup3(report[1], 3, O_CLOEXEC);
    } else {
      fcntl(3, F_SETFD, FD_CLOEXEC);
    }
    CloseFrom(4, maxFd);
    ResetSignals();
    execve(cargv[0], cargv.data(), environ);
    int err = errno;
    ssize_t ignored = ::write(3, &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  ::close(report[1]);
  if (devnull >= 0) ::close(devnull);
  int err = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  if (WaitFor(child, &status) < 0) {
    outcome.problem = std::string("lost the process of ") + argv[0];
    return outcome;
  }
  if (n == static_cast<ssize_t>(sizeof err)) {
    outcome.problem = std::string("cannot start ") + argv[0] + ": " + std::strerror(err);
    return outcome;
  }
  outcome.started = true;
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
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
  std::vector<char*> cargv = CArgv(argv);
  const int maxFd = MaxFd();
  const char* cwd = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
  int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int out[2] = {-1, -1}, err[2] = {-1, -1}, report[2] = {-1, -1};
  auto closeAll = [&] {
    for (int* p : {out, err, report})
      for (int i = 0; i < 2; ++i)
        if (p[i] >= 0) ::close(p[i]), p[i] = -1;
    if (devnull >= 0) ::close(devnull), devnull = -1;
  };
  if (devnull < 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
    outcome.problem = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
    closeAll();
    return outcome;
  }
  pid_t child = fork();
  if (child < 0) {
    outcome.problem = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
    closeAll();
    return outcome;
  }
  if (child == 0) {
    // Descriptors 0-2 first, the report pipe on 3 (closed by a successful
    // exec), everything else of ours goes.
    dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    dup3(report[1], 3, O_CLOEXEC);
    CloseFrom(4, maxFd);
    ResetSignals();
    int e = 0;
    if (cwd && chdir(cwd) != 0) {
      e = errno;
    } else {
      execve(cargv[0], cargv.data(), environ);
      e = errno;
    }
    ssize_t ignored = ::write(3, &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  ::close(out[1]), out[1] = -1;
  ::close(err[1]), err[1] = -1;
  ::close(report[1]), report[1] = -1;
  ::close(devnull), devnull = -1;

  // Both pipes are drained together so that neither can fill up and stall the program.
  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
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
        break;
      }
      wait = static_cast<int>(std::min<long long>(left, 60000));
    }
    int r = poll(fds, 2, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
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
  int e = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &e, sizeof e);
  } while (n < 0 && errno == EINTR);
  closeAll();
  int status = 0;
  if (WaitFor(child, &status) < 0) {
    outcome.problem = std::string("lost the process of ") + argv[0];
    return outcome;
  }
  if (n == static_cast<ssize_t>(sizeof e)) {
    outcome.problem = std::string("cannot start ") + argv[0] + ": " + std::strerror(e);
    return outcome;
  }
  outcome.started = true;
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

}  // namespace tarvelo::platform
