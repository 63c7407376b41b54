#pragma once
// Folders walked by handle: every name below a folder held open is opened
// from that folder alone and never through a link, so that another process
// that swaps a folder for a link in between sends nothing elsewhere.
#include <fcntl.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/UniqueFd.h"

namespace tarvelo::platform {

// The folder at `path` as the caller named it, a link to it followed (the
// caller chose the name); `flags` as for open, O_DIRECTORY added. -1 with
// errno set (ENOTDIR for anything but a folder).
int OpenFolder(const std::string& path, int flags = O_RDONLY);

// `name` (one name, no '/') in the folder open as `dir`, a link at it
// refused (ELOOP, or ENOTDIR with O_DIRECTORY); waits out interruptions.
// -1 with errno set.
int OpenBelow(int dir, const std::string& name, int flags, mode_t mode = 0);

// The folders on the way to the last one asked for below `root`, each opened
// from the one before with OpenBelow and kept: paths asked for one after
// another mostly share their start, which is then not walked again.
class FolderChain {
 public:
  // `flags` open each folder (O_PATH, or O_RDONLY for one whose descriptor
  // is used for more than openat); O_DIRECTORY is added.
  explicit FolderChain(int root, int flags = O_PATH) : root_(root), flags_(flags) {}
  FolderChain(const FolderChain&) = delete;
  FolderChain& operator=(const FolderChain&) = delete;

  static constexpr int kNoMaking = -1;
  // The folder at `path` ('/'-separated names, "" for the root), held until a
  // later call leaves it; -1 with errno set. With `makeMode`, a missing
  // folder is made with that mode (less the umask) and entered. `linkAt`, when
  // given, gets the start of `path` that names the link that stopped the walk.
  int Open(const std::string& path, int makeMode = kNoMaking, std::string* linkAt = nullptr);

 private:
  int root_, flags_;
  std::vector<std::pair<std::string, UniqueFd>> held_;
};

// Makes the folder `path` and any missing parents (new ones with `mode`
// less the umask); links on the way are followed, as the caller named the
// path. False with errno set (ENOTDIR for a file in the way, ENOENT for "").
bool MakeDirectories(const std::string& path, mode_t mode = 0700);

}  // namespace tarvelo::platform
