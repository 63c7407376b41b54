#include "platform/Folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tarvelo::platform {

int OpenFolder(const std::string& path, int flags) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenBelow(int dir, const std::string& name, int flags, mode_t mode) {
  int fd;
  do fd = ::openat(dir, name.c_str(), flags | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int FolderChain::Open(const std::string& path, int makeMode, std::string* linkAt) {
  while (!held_.empty() && !(path == held_.back().first || path.rfind(held_.back().first + "/", 0) == 0))
    held_.pop_back();
  std::size_t at = held_.empty() ? 0 : held_.back().first.size() + 1;
  while (!path.empty() && at < path.size() + 1) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string name = path.substr(at, end - at);
    const int parent = held_.empty() ? root_ : held_.back().second.get();
    int fd = OpenBelow(parent, name, flags_ | O_DIRECTORY);
    if (fd < 0 && errno == ENOENT && makeMode != kNoMaking &&
        (mkdirat(parent, name.c_str(), static_cast<mode_t>(makeMode)) == 0 || errno == EEXIST))
      fd = OpenBelow(parent, name, flags_ | O_DIRECTORY);
    if (fd < 0) {
      const int err = errno;
      struct stat st;
      if (linkAt && fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        *linkAt = path.substr(0, end);
      errno = err;
      return -1;
    }
    held_.emplace_back(path.substr(0, end), UniqueFd(fd));
    at = end + 1;
  }
  return held_.empty() ? root_ : held_.back().second.get();
}

bool MakeDirectories(const std::string& path, mode_t mode) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  // The folders that are missing, deepest first.
  std::vector<std::string> missing;
  std::string at = path;
  struct stat st;
  for (;;) {
    while (at.size() > 1 && at.back() == '/') at.pop_back();
    if (stat(at.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) break;
      errno = ENOTDIR;
      return false;
    }
    if (errno != ENOENT) return false;
    missing.push_back(at);
    const std::size_t slash = at.rfind('/');
    if (slash == std::string::npos) break;
    at.resize(slash == 0 ? 1 : slash);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (mkdir(it->c_str(), mode) != 0 && errno != EEXIST) return false;
  if (stat(path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

}  // namespace tarvelo::platform
