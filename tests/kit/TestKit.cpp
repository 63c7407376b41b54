#include "TestKit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testkit {

namespace {

// Folders a test closed (read-only, unlistable) must not stop the clean-up;
// links are not followed out of the tree.
void OpenUp(const fs::path& folder) {
  std::error_code ec;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (!it->is_symlink(ec) && it->is_directory(ec)) OpenUp(it->path());
}

}  // namespace

ScratchDir::ScratchDir() {
  std::string tmpl = (fs::temp_directory_path() / "tarvelo-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data()))
    throw std::runtime_error("cannot make the scratch folder " + tmpl + ": " + std::strerror(errno));
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  OpenUp(path_);
  fs::remove_all(path_, ec);
}

std::vector<std::string> ScratchDir::List() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string NoiseBytes(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

namespace {

// Our environment with `extra` ("NAME=value") set on top.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || name(x) == name(entry);
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Ends in a null pointer, as posix_spawn wants.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> c(strings.size() + 1, nullptr);
  std::transform(strings.begin(), strings.end(), c.begin(), [](std::string& s) { return s.data(); });
  return c;
}

// Waits for the child; past `timeout` (when not 0) kills it. The pidfd wakes
// us the moment the child ends, so no polling loop is needed.
int WaitFor(pid_t pid, std::chrono::milliseconds timeout, bool* timedOut) {
  int status = 0;
  if (timeout.count() > 0) {
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) throw std::runtime_error("pidfd_open failed");
    pollfd p{fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, static_cast<int>(timeout.count()))) < 0 && errno == EINTR) {
    }
    close(fd);
    if (ready == 0) {
      kill(pid, SIGKILL);
      *timedOut = true;
    }
  }
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

Ran Run(const std::vector<std::string>& argv, const RunOptions& options) {
  Ran ran;
  if (argv.empty()) return ran;
  std::optional<ScratchDir> capture;
  std::string outPath, errPath;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!options.log.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, options.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    capture.emplace();
    outPath = *capture / "out";
    errPath = *capture / "err";
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  if (!options.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());
  std::vector<std::string> args = argv, env = Environment(options.env);
  std::vector<char*> cargs = CStrings(args), cenv = CStrings(env);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ran.err = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return ran;
  }
  int status = WaitFor(pid, options.timeout, &ran.timedOut);
  if (WIFEXITED(status)) ran.status = WEXITSTATUS(status);
  if (capture) {
    ran.out = ReadFile(outPath);
    ran.err = ReadFile(errPath);
  }
  return ran;
}

int RunShell(const std::string& line, std::string* out) {
  Ran ran = Run({"/bin/sh", "-c", line});
  std::cerr << ran.err;
  if (out) *out = ran.out;
  return ran.status;
}

std::string Make7z(const ScratchDir& dir, const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& files, const std::string& switches) {
  fs::path src = dir.path() / (name + ".src");
  fs::create_directories(src);
  for (const auto& [file, content] : files) {
    fs::create_directories((src / file).parent_path());
    WriteFile((src / file).string(), content);
  }
  std::string archive = dir / name;
  std::vector<std::string> argv = {"7zz", "a", "-bd", "-bso0", "-bsp0"};
  std::istringstream words(switches);
  for (std::string w; words >> w;) argv.push_back(w);
  argv.insert(argv.end(), {archive, "."});
  RunOptions options;
  options.workDir = src;
  Ran ran = Run(argv, options);
  if (ran.status != 0) throw std::runtime_error("7zz failed: " + ran.out + ran.err);
  return archive;
}

std::string Make7zOfSize(const ScratchDir& dir, std::size_t size) {
  // Stored content, no header compression, no times: the archive grows by
  // exactly one byte per content byte, apart from the odd size-field step.
  std::size_t content = 1;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = "sized-" + std::to_string(size) + "-" + std::to_string(attempt) + ".7z";
    std::string archive = Make7z(dir, name, {{"payload.bin", NoiseBytes(content, static_cast<unsigned>(size))}},
                                 "-m0=Copy -mhc=off -mtm=off -mtc=off -mta=off");
    std::size_t got = fs::file_size(archive);
    if (got == size) return archive;
    if (got > size && content == 1) throw std::runtime_error("7z archive cannot be that small");
    content = got > size ? content - (got - size) : content + (size - got);
  }
  throw std::runtime_error("could not make a 7z archive of " + std::to_string(size) + " bytes");
}

namespace builder {

CliResult Cli(const ScratchDir& dir, const std::string& args, RunAs as, const std::string& env) {
  std::string asUser;
  if (as == RunAs::Nobody && geteuid() == 0) {
    fs::permissions(dir.path(), fs::perms::all);
    asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
  }
  const std::string errFile = dir / "stderr.txt";
  CliResult r;
  r.code = RunShell("cd " + Quote(dir.path().string()) + " && " + asUser + "env LC_ALL=C.UTF-8 " + env + " timeout 60 " +
                        Quote(BinPath("tarvelo-cli")) + " " + args + " 2>" + Quote(errFile),
                    &r.out);
  r.err = ReadFile(errFile);
  return r;
}

}  // namespace builder

std::string BinPath(const std::string& program) { return std::string(TARVELO_BIN_DIR) + "/" + program; }

std::string ProgramCopy(const std::string& program, const fs::path& dir) {
  const fs::path copy = dir / program;
  if (!fs::exists(copy)) {
    fs::create_directories(dir);
    fs::copy_file(BinPath(program), copy);
    fs::permissions(copy, fs::perms::owner_all);
  }
  return copy.string();
}

}  // namespace testkit
