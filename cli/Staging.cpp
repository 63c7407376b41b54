#include "cli/Staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/Steps.h"
#include "platform/File.h"
#include "platform/Platform.h"

namespace tarvelo::cli {
namespace {

constexpr const char* kNames[] = {Staging::kArchive, Staging::kInstaller, Staging::kSigned, Staging::kVersion};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler removes: fixed buffers, as it may only make
// async-signal-safe calls.
char gFolder[PATH_MAX];
char gFiles[std::size(kNames)][PATH_MAX];
char gTree[PATH_MAX];
volatile sig_atomic_t gArmed = 0;
struct sigaction gPrevious[std::size(kSignals)];

// Empties and removes the folder at `path` with async-signal-safe calls and
// no memory of our own beyond the stack: one folder open at a time, entered by
// name and left by "..", until the top is reached again; a folder emptied
// below is removed when its parent is listed again.
void RemoveTree(const char* path) {
  int top = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat topId;
  if (top < 0 || fstat(top, &topId) != 0) {
    if (top >= 0) close(top);
    return;
  }
  int fd = top;
  // Something that cannot be removed must not keep us here for ever.
  for (long steps = 0; steps < (1L << 22); ++steps) {
    bool entered = false;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while (!entered && (n = getdents64(fd, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < n && !entered;) {
        auto* d = reinterpret_cast<struct dirent64*>(buffer + at);
        at += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (unlinkat(fd, name, 0) == 0 || unlinkat(fd, name, AT_REMOVEDIR) == 0) continue;
        int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        if (fd != top) close(fd);
        fd = sub;
        entered = true;
      }
    }
    if (entered) continue;
    if (fd == top) break;
    int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    struct stat id;
    if (up < 0 || fstat(up, &id) != 0) {
      if (up >= 0) close(up);
      fd = top;
      break;
    }
    if (id.st_dev == topId.st_dev && id.st_ino == topId.st_ino) {
      close(up);
      fd = top;
    } else {
      fd = up;
    }
  }
  if (fd != top) close(fd);
  close(top);
  rmdir(path);
}

void RemoveOnSignal(int sig) {
  if (gArmed) {
    for (const char* f : gFiles) unlink(f);
    RemoveTree(gTree);
    rmdir(gFolder);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

Staging::Staging(const std::string& output) : output_(output) {
  std::size_t slash = output.rfind('/');
  std::string dir = platform::FolderOf(output);
  const std::string base = slash == std::string::npos ? output : output.substr(slash + 1);
  // Absolute, as the helpers may run in other folders.
  if (char* real = realpath(dir.c_str(), nullptr)) {
    dir = std::strcmp(real, "/") == 0 ? std::string() : std::string(real);
    free(real);
  } else {
    throw StepError(kExitFailed, "cannot make a temporary folder beside " + output + ": " + std::strerror(errno));
  }
  try {
    folder_ = platform::MakeFolderBeside(dir + "/" + base);
  } catch (const platform::FileError& e) {
    throw StepError(kExitFailed, "cannot make a temporary folder beside " + output + ": " + e.reason());
  }
  std::strcpy(gFolder, folder_.c_str());
  for (std::size_t i = 0; i < std::size(kNames); ++i) std::strcpy(gFiles[i], Path(kNames[i]).c_str());
  std::strcpy(gTree, Path(kTree).c_str());
  gArmed = 1;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = RemoveOnSignal;
  sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &sa, &gPrevious[i]);
}

Staging::~Staging() {
  gArmed = 0;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

void Staging::Publish(const std::string& file) {
  if (rename(file.c_str(), output_.c_str()) != 0)
    throw StepError(kExitFailed, "cannot write the installer " + output_ + ": " + std::strerror(errno));
}

}  // namespace tarvelo::cli
