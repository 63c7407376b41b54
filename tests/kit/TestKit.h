#pragma once
// Shared pieces of the tests: a scratch folder, whole-file reads, real 7z
// archives, running programs and tarvelo-cli.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testkit {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object dies, also what a test left read-only or
// unlistable. The one temporary-folder class of the test kits.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // The names in the folder, sorted.
  std::vector<std::string> List() const;

 private:
  fs::path path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Bytes that do not compress: a fixed pseudo-random sequence.
std::string NoiseBytes(std::size_t size, unsigned seed = 1);

// How Run starts a program.
struct RunOptions {
  fs::path workDir;               // empty: ours
  std::vector<std::string> env;   // "NAME=value", set on top of our environment
  fs::path log;                   // both streams appended here instead of captured
  std::chrono::milliseconds timeout{0};  // 0: no limit; past it the program is killed
};
struct Ran {
  int status = -1;        // exit status, or -1 when it did not start or end normally
  bool timedOut = false;  // killed after RunOptions::timeout
  std::string out, err;   // captured standard output and error (empty with a log)
};
// Runs argv directly (argv[0] looked up on PATH, no shell), standard input on
// /dev/null, and waits for it.
Ran Run(const std::vector<std::string>& argv, const RunOptions& options = {});

// For the few lines that need a shell (pipes, cd, redirections): /bin/sh -c
// line; returns its exit status, standard output to `out` when given.
// Standard error goes to ours. Every outside word goes in through Quote.
int RunShell(const std::string& line, std::string* out = nullptr);
std::string Quote(const std::string& s);

// A real 7z archive made by 7zz of exactly `size` bytes (size >= 200): one
// stored file, its length tuned until the archive has that size.
std::string Make7zOfSize(const ScratchDir& dir, std::size_t size);
// A real 7z archive of the given files (name, content); `switches`, blank
// separated, go to 7zz a.
std::string Make7z(const ScratchDir& dir, const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& files, const std::string& switches = "");

// The builder's command-line program. A namespace of its own keeps argument
// lookup on a ScratchDir from finding Cli beside the runners some tests keep
// (from a copy of the program, timed).
namespace builder {

// tarvelo-cli run through the shell in the scratch folder with `args` (shell
// words, quoted by the caller) in the C.UTF-8 locale with `env` ("NAME=value
// ...", so LC_ALL=... there wins) on top, killed after a minute.
enum class RunAs {
  Us,
  Nobody,  // as root, nobody, as a CI job would be, in the scratch folder opened up for it
};
struct CliResult {
  int code;
  std::string out, err;  // standard output and error
};
CliResult Cli(const ScratchDir& dir, const std::string& args, RunAs as = RunAs::Us, const std::string& env = "");

}  // namespace builder

std::string BinPath(const std::string& program);
// A copy of this build's `program` in `dir` (made when missing), to run from
// there: what it unpacks beside itself (the carried editor) then lands in the
// test's folder, fresh each run, and not in bin/ where it would outlive a rebuild.
std::string ProgramCopy(const std::string& program, const fs::path& dir);

}  // namespace testkit
