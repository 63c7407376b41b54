#include "pipeline/FolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <optional>
#include <utility>

#include "platform/Folder.h"
#include "platform/UniqueFd.h"

namespace tarvelo::pipeline {
namespace {

// The kernel's own limit for links met in one lookup.
constexpr int kMaxLinks = 40;

using Fd = UniqueFd;

using platform::OpenBelow;

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

bool ReadLinkAt(int dir, const std::string& name, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = readlinkat(dir, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

void PushFront(std::deque<std::string>& rest, const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (;;) {
    std::size_t slash = path.find('/', at);
    parts.push_back(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  rest.insert(rest.begin(), parts.begin(), parts.end());
}

struct Resolved {
  enum Kind { Inside, Outside, Loop, Broken, Unreadable } kind = Broken;
  std::string path;  // Inside: the link-free path of what the link names
  int error = 0;
};

Resolved Ending(Resolved::Kind kind, int error = 0) {
  Resolved r;
  r.kind = kind;
  r.error = error;
  return r;
}

// Follows `target`, a link's text, from the folder `from` (a link-free path
// below the root), one name at a time from held handles.
Resolved ResolveLink(int root, const std::string& from, const std::string& target) {
  if (target.empty() || target[0] == '/') return Ending(Resolved::Outside);
  std::vector<std::pair<std::string, Fd>> held;  // the folders walked, each opened from the one before
  auto here = [&] { return held.empty() ? root : held.back().second.get(); };
  auto fail = [](int err) {
    return err == ENOENT || err == ENOTDIR ? Ending(Resolved::Broken) : Ending(Resolved::Unreadable, err);
  };
  // The link's own folder first, then its text.
  std::deque<std::string> rest;
  PushFront(rest, target);
  if (!from.empty()) PushFront(rest, from);
  int links = 0;
  while (!rest.empty()) {
    std::string name = std::move(rest.front());
    rest.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (held.empty()) return Ending(Resolved::Outside);
      held.pop_back();
      continue;
    }
    struct stat st;
    if (fstatat(here(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno);
    if (S_ISLNK(st.st_mode)) {
      std::string next;
      if (++links > kMaxLinks) return Ending(Resolved::Loop);
      if (!ReadLinkAt(here(), name, next)) return fail(errno);
      if (next.empty() || next[0] == '/') return Ending(Resolved::Outside);
      PushFront(rest, next);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      int fd = OpenBelow(here(), name, O_PATH | O_DIRECTORY);
      if (fd < 0) return fail(errno);
      held.emplace_back(name, Fd(fd));
      continue;
    }
    // Anything but a folder ends the walk; "file/..." names nothing.
    while (!rest.empty() && (rest.front().empty() || rest.front() == ".")) rest.pop_front();
    if (!rest.empty()) return Ending(Resolved::Broken);
    Resolved r = Ending(Resolved::Inside);
    for (const auto& h : held) r.path = Join(r.path, h.first);
    r.path = Join(r.path, name);
    return r;
  }
  Resolved r = Ending(Resolved::Inside);
  for (const auto& h : held) r.path = Join(r.path, h.first);
  return r;
}

std::optional<ScanReason> KindProblem(mode_t mode) {
  if (S_ISFIFO(mode)) return ScanReason::Fifo;
  if (S_ISSOCK(mode)) return ScanReason::Socket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return ScanReason::Device;
  if (S_ISLNK(mode)) return ScanReason::LinkBroken;  // swapped in under our feet
  return std::nullopt;
}

class Scanner {
 public:
  Scanner(int root, FolderScan& out) : root_(root), out_(out) {}

  void Run() {
    struct stat st;
    if (fstat(root_, &st) != 0) {
      Problem("", ScanReason::Unreadable, errno);
      return;
    }
    listed_.try_emplace({st.st_dev, st.st_ino}, "");
    List(root_, "", "");
  }

 private:
  void Problem(const std::string& path, ScanReason reason, int error = 0, std::string other = {}) {
    out_.problems.push_back({path, reason, error, std::move(other)});
  }

  // The names in the folder open as `dir` (`path` in the archive, `source` in the folder).
  void List(int dir, const std::string& path, const std::string& source) {
    std::vector<std::string> names;
    int copy = fcntl(dir, F_DUPFD_CLOEXEC, 0);
    DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
    if (!d) {
      if (copy >= 0) ::close(copy);
      Problem(path, ScanReason::Unreadable, errno);
      return;
    }
    errno = 0;
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
      errno = 0;
    }
    int err = errno;
    closedir(d);
    if (err != 0) Problem(path, ScanReason::Unreadable, err);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) Child(dir, name, Join(path, name), source);
  }

  void CheckName(const std::string& name, const std::string& path) {
    bool control = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(name[i]);
      unsigned char next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
      if (c < 0x20 || c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F)) control = true;
    }
    if (!IsValidUtf8(name)) Problem(path, ScanReason::NotUtf8);
    if (control) Problem(path, ScanReason::ControlCharacter);
    if (name.find('\\') != std::string::npos) Problem(path, ScanReason::Backslash);
  }

  void Child(int dir, const std::string& name, const std::string& path, const std::string& folderSource) {
    CheckName(name, path);
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) Problem(path, ScanReason::Unreadable, errno);
      return;
    }
    if (!S_ISLNK(st.st_mode)) {
      Take(dir, name, st, path, Join(folderSource, name));
      return;
    }
    std::string target;
    if (!ReadLinkAt(dir, name, target)) {
      if (errno != ENOENT) Problem(path, ScanReason::Unreadable, errno);
      return;
    }
    Resolved r = ResolveLink(root_, folderSource, target);
    switch (r.kind) {
      case Resolved::Outside: return Problem(path, ScanReason::LinkOutside);
      case Resolved::Loop: return Problem(path, ScanReason::LinkLoop);
      case Resolved::Broken: return Problem(path, ScanReason::LinkBroken);
      case Resolved::Unreadable: return Problem(path, ScanReason::Unreadable, r.error);
      case Resolved::Inside: break;
    }
    if (r.path.empty()) return Problem(path, ScanReason::LinkLoop);  // the folder itself
    // What the link names, opened again from the root without following anything.
    std::size_t slash = r.path.rfind('/');
    std::string parent = slash == std::string::npos ? std::string() : r.path.substr(0, slash);
    std::string last = slash == std::string::npos ? r.path : r.path.substr(slash + 1);
    platform::FolderChain chain(root_);
    const int at = chain.Open(parent);
    if (at < 0) return Problem(path, ScanReason::LinkBroken);  // changed since it was resolved
    if (fstatat(at, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Problem(path, ScanReason::LinkBroken);
    if (S_ISDIR(st.st_mode)) {
      // Listed under its own name already or later: a second listing would
      // let links that reach one folder many ways multiply the scan.
      const bool holdsLink = folderSource == r.path || folderSource.rfind(r.path + "/", 0) == 0;
      if (holdsLink) return Problem(path, ScanReason::LinkLoop);
      return Problem(path, ScanReason::FolderTwice, 0, r.path);
    }
    Take(at, last, st, path, r.path);
  }

  // A file or folder `name` in the folder `dir` (not a link as far as `st` knows).
  void Take(int dir, const std::string& name, struct stat st, const std::string& path, const std::string& source) {
    if (auto reason = KindProblem(st.st_mode)) return Problem(path, *reason);
    const bool folder = S_ISDIR(st.st_mode);
    Fd fd(OpenBelow(dir, name, folder ? O_RDONLY | O_DIRECTORY : O_RDONLY | O_NONBLOCK));
    if (fd.get() < 0) {
      if (errno == ENOENT) return;
      return Problem(path, errno == ELOOP ? ScanReason::LinkBroken : ScanReason::Unreadable, errno);
    }
    if (fstat(fd.get(), &st) != 0) return Problem(path, ScanReason::Unreadable, errno);
    if (auto reason = KindProblem(st.st_mode)) return Problem(path, *reason);
    ScanEntry e;
    e.path = path;
    e.source = source;
    e.folder = folder;
    e.device = st.st_dev;
    e.inode = st.st_ino;
    e.mode = st.st_mode;
    e.modified = st.st_mtim;
    e.size = folder ? 0 : st.st_size;
    if (!folder) {
      out_.entries.push_back(std::move(e));
      return;
    }
    auto [first, isNew] = listed_.try_emplace({st.st_dev, st.st_ino}, path);
    if (!isNew) return Problem(path, ScanReason::FolderTwice, 0, first->second);
    out_.entries.push_back(std::move(e));
    List(fd.get(), path, source);
  }

  int root_;
  FolderScan& out_;
  std::map<std::pair<dev_t, ino_t>, std::string> listed_;  // every folder listed, with its path
};

}  // namespace

bool IsValidUtf8(const std::string& name) {
  const auto* s = reinterpret_cast<const unsigned char*>(name.data());
  const std::size_t n = name.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;  // shortest form
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;  // at most U+10FFFF
    } else {
      return false;
    }
    if (i + len > n || s[i + 1] < lo || s[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k)
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
    i += len;
  }
  return true;
}

FolderScan ScanFolder(int folderFd) {
  FolderScan out;
  Scanner(folderFd, out).Run();
  return out;
}

}  // namespace tarvelo::pipeline
