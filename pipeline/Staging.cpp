#include "pipeline/Staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pipeline/Steps.h"
#include "platform/File.h"
#include "platform/Folder.h"
#include "platform/Platform.h"

namespace tarvelo::pipeline {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler removes: handles and a fixed buffer, as it may only
// make async-signal-safe calls.
int gParentFd = -1;
int gFolderFd = -1;
char gName[NAME_MAX + 1];
volatile sig_atomic_t gArmed = 0;
struct sigaction gPrevious[std::size(kSignals)];

// Deeper than the scan could hold folders open under the usual limit of
// open files; a tree deeper still is left, and said so.
constexpr int kMaxDepth = 1024;

bool IsDot(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// A folder of ours that lacks the owner's rights cannot be emptied.
void MakeOwnersFull(int fd, const char* procPath) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return;
  if ((st.st_mode & S_IRWXU) == S_IRWXU) return;
  const mode_t mode = (st.st_mode & 07777) | S_IRWXU;
  if (procPath)
    chmod(procPath, mode);  // an O_PATH handle has no fchmod
  else
    fchmod(fd, mode);
}

// "/proc/self/fd/<fd>" without the C library's formatting.
void ProcPath(int fd, char (&out)[32]) {
  static const char kPrefix[] = "/proc/self/fd/";
  std::memcpy(out, kPrefix, sizeof kPrefix);
  char digits[12];
  int n = 0;
  do digits[n++] = static_cast<char>('0' + fd % 10);
  while ((fd /= 10) > 0);
  char* at = out + sizeof kPrefix - 1;
  while (n > 0) *at++ = digits[--n];
  *at = 0;
}

// The folder `name` in `dir` opened to be listed, never through a link; one of
// ours without read or search rights is given them through its own handle.
// Raw openat, not platform::OpenBelow: this runs in a signal handler, where
// nothing may allocate.
int OpenToEmpty(int dir, const char* name) {
  int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  int held = openat(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (held < 0) return -1;
  char proc[32];
  ProcPath(held, proc);
  MakeOwnersFull(held, proc);
  fd = open(proc, O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // the very folder held
  const int err = errno;
  close(held);
  errno = err;
  return fd;
}

void RemoveOnSignal(int sig) {
  if (gArmed) {
    EmptyFolder(gFolderFd);
    unlinkat(gParentFd, gName, AT_REMOVEDIR);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

int EmptyFolder(int top) {
  struct Level {
    int fd;
    bool removedThisPass;  // another pass then: an emptied folder below goes in it
    bool removedAny;
    int left;  // errno of an entry the last pass could not remove
  };
  Level level[kMaxDepth];
  int depth = 0;
  level[0] = {top, false, false, 0};
  MakeOwnersFull(top, nullptr);
  lseek(top, 0, SEEK_SET);
  alignas(struct dirent64) char buffer[4096];
  for (;;) {
    Level& here = level[depth];
    ssize_t n = getdents64(here.fd, buffer, sizeof buffer);
    if (n < 0) {
      here.left = errno;
      n = 0;
    }
    bool entered = false;
    for (ssize_t at = 0; at < n && !entered;) {
      auto* d = reinterpret_cast<struct dirent64*>(buffer + at);
      at += d->d_reclen;
      const char* name = d->d_name;
      if (IsDot(name)) continue;
      // unlinkat never follows a link: a link goes as a link.
      if (unlinkat(here.fd, name, 0) == 0 || (errno == EISDIR && unlinkat(here.fd, name, AT_REMOVEDIR) == 0)) {
        here.removedThisPass = true;
        continue;
      }
      const int err = errno;
      if (err == ENOENT) continue;
      if (err != ENOTEMPTY && err != EEXIST) {
        here.left = err;
        continue;
      }
      int sub = depth + 1 < kMaxDepth ? OpenToEmpty(here.fd, name) : (errno = EMFILE, -1);
      if (sub < 0) {
        here.left = errno;
        continue;
      }
      // The listing goes on after this entry once the folder below is done.
      lseek(here.fd, d->d_off, SEEK_SET);
      level[++depth] = {sub, false, false, 0};
      MakeOwnersFull(sub, nullptr);
      entered = true;
    }
    if (entered || n > 0) continue;
    if (here.removedThisPass) {
      here.removedAny = true;
      here.removedThisPass = false;
      here.left = 0;
      lseek(here.fd, 0, SEEK_SET);
      continue;
    }
    if (depth == 0) return here.left;
    const Level done = here;
    close(done.fd);
    Level& parent = level[--depth];
    parent.removedThisPass |= done.removedAny;
    if (done.left) parent.left = done.left;
  }
}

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
  const std::string name = folder_.substr(folder_.rfind('/') + 1);
  parentFd_ = platform::OpenFolder(dir.empty() ? "/" : dir, O_PATH);
  if (parentFd_ >= 0) folderFd_ = platform::OpenBelow(parentFd_, name, O_RDONLY | O_DIRECTORY);
  struct stat st;
  if (folderFd_ < 0 || fstat(folderFd_, &st) != 0 || st.st_uid != geteuid()) {
    const int err = folderFd_ < 0 ? errno : EEXIST;  // another's folder under our new name
    if (parentFd_ >= 0) ::close(parentFd_);
    if (folderFd_ >= 0) ::close(folderFd_);
    throw StepError(kExitFailed, "cannot hold the temporary folder " + folder_ + ": " + std::strerror(err));
  }
  gParentFd = parentFd_;
  gFolderFd = folderFd_;
  std::strcpy(gName, name.c_str());
  gArmed = 1;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = RemoveOnSignal;
  sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &sa, &gPrevious[i]);
}

Staging::~Staging() {
  // A signal now waits until the folder is gone, then ends the run as before.
  sigset_t block, previousMask;
  sigemptyset(&block);
  for (int sig : kSignals) sigaddset(&block, sig);
  sigprocmask(SIG_BLOCK, &block, &previousMask);
  gArmed = 0;
  int err = EmptyFolder(folderFd_);
  if (unlinkat(parentFd_, gName, AT_REMOVEDIR) != 0 && err == 0) err = errno;
  ::close(folderFd_);
  ::close(parentFd_);
  if (err != 0)
    std::fprintf(stderr, "tarvelo-cli: could not remove the temporary folder %s: %s\n", folder_.c_str(),
                 std::strerror(err));
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

void Staging::Publish(const std::string& file) {
  if (rename(file.c_str(), output_.c_str()) != 0)
    throw StepError(kExitFailed, "cannot write the installer " + output_ + ": " + std::strerror(errno));
}

}  // namespace tarvelo::pipeline
