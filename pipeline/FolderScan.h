#pragma once
// One pass over a folder that is to be packed: every entry the archive will
// hold, named as the archive will name it, and every path that must keep the
// folder from being packed at all. The scan only reads; what the words for a
// problem are is the caller's business.
#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

namespace tarvelo::pipeline {

// Why a path cannot be packed. A reason only grows: callers switch over it.
enum class ScanReason {
  LinkOutside,       // a symbolic link whose target lies outside the folder
  LinkLoop,          // links that lead back to a folder that holds them, or more than 40 in a row
  LinkBroken,        // a link whose target does not exist
  Fifo,              // a named pipe (FIFO)
  Device,            // a character or block device
  Socket,            // a socket
  Unreadable,        // a file or folder that cannot be opened for reading (see `error`)
  Backslash,         // the name holds '\', which Windows reads as a separator
  ControlCharacter,  // the name holds U+0000-U+001F, U+007F or U+0080-U+009F
  NotUtf8,           // the name is not valid UTF-8
  FolderTwice,       // a second way to a folder packed already as `other`: a link to it, or a mount of it
};

struct ScanProblem {
  std::string path;  // relative to the folder, '/'-separated, the name's bytes as they are
  ScanReason reason;
  int error = 0;     // the errno behind Unreadable, else 0
  std::string other;  // FolderTwice: the folder's path in the archive, as `path`
};

// One file or folder the archive will hold.
struct ScanEntry {
  std::string path;    // its name in the archive: relative, '/'-separated
  // Where its bytes are: a path relative to the folder with no symbolic link
  // anywhere in it. It differs from `path` at a link that names a file
  // inside the folder.
  std::string source;
  bool folder = false;
  dev_t device = 0;    // identity of `source` when it was scanned
  ino_t inode = 0;
  mode_t mode = 0;     // permission bits and type
  struct timespec modified = {};
  off_t size = 0;      // 0 for a folder
};

struct FolderScan {
  // Parents before what they hold; within a folder, names in byte order.
  std::vector<ScanEntry> entries;
  // In the same order as the entries would be; empty when the folder may be packed.
  std::vector<ScanProblem> problems;
};

// Scans the folder open as `folderFd` (it stays open and ours; the scan works
// only relative to it: every name is looked at with fstatat and opened with
// openat and O_NOFOLLOW, so nothing a link names is ever reached by a path
// string).
//
// A symbolic link is resolved one component at a time from held folder
// handles; one whose target lies inside the folder stands for what it names
// when that is a file: an entry of the link's name with the file's bytes.
// Each folder (device and inode) is listed once, under its own name, so the
// scan costs what the folder holds, not the ways to reach it: a link to a
// folder inside is a problem naming the folder it reaches (FolderTwice, or
// LinkLoop when that folder holds the link), and so is a folder met again
// under another name (a bind mount). A link whose target is absolute or
// climbs above the folder counts as outside even when it would come back in:
// its meaning would hang on names outside the folder. A link that names
// nothing is a problem too. FIFOs, devices and sockets are problems; regular files are opened
// (non-blocking) to prove they can be read, folders to list them. Every name
// is checked for valid UTF-8, '\' and control characters, also below a
// folder with a bad name, so one scan lists every offending path.
//
// An entry that vanishes during the scan is left out. Throws nothing but
// std::bad_alloc.
FolderScan ScanFolder(int folderFd);

// True when `name` is valid UTF-8 (shortest forms, no surrogates, at most
// U+10FFFF).
bool IsValidUtf8(const std::string& name);

}  // namespace tarvelo::pipeline
