#pragma once
// The archive made from a folder, with Debian's 7zz.
#include <sys/types.h>

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/FolderScan.h"

namespace tarvelo::pipeline {

inline constexpr int kDefaultLevel = 5;

// 7zz's arguments: solid LZMA2 (7zz adds the filters the content calls for)
// at `level`, names relative to the folder (7zz runs inside it), modification
// times and attributes kept, no creation or access times, as many threads as
// the machine has. LZMA2 splits its stream into independent chunks only when
// it has several threads, so the chunk size is fixed by level (ChunkSize):
// then the same files give the same bytes with any number of threads. A
// symbolic link would be stored as a link, never followed (the folder 7zz
// reads holds none).
std::vector<std::string> PackArguments(const std::string& archive, int level);
// 7zz's LZMA2 chunk size for `level` ("1m" ... "256m"); empty for 0 (stored).
std::string ChunkSize(int level);

// What the archive stores of an entry, whatever the umask and the checkout
// time: permissions from the owner's write bit alone (0644 or 0444, folders
// 0755 or 0555; Windows reads only read-only from them), and the
// modification time, clamped to `clamp` (SOURCE_DATE_EPOCH) when it is later.
mode_t StoredMode(const ScanEntry& entry);
struct timespec StoredTime(const ScanEntry& entry, std::optional<long long> clamp);

// What tarvelo-cli says about a problem of the scan: the reason in words.
std::string DescribeReason(const ScanProblem& problem);

// A path of the scan for a message: valid UTF-8 as it is, '\' doubled, a
// control character or a byte that is not UTF-8 as \xNN.
std::string PrintablePath(const std::string& path);

// Makes `tree` (a new folder) hold exactly the entries of `scan`, read from
// the folder open as `folderFd`: each source opened again one name at a time
// with O_NOFOLLOW and checked to be the file or folder scanned, a file hard
// linked into the tree (copied when it cannot be: another file system, a file
// of another user), folders made with their permissions and times. Throws
// StepError (kExitFailed) naming the path when the folder changed since the
// scan or the tree cannot be written.
// Permissions and times are those of StoredMode and StoredTime: a file that
// already has them is linked, any other copied. `checkpoint`, when given, is
// called before each entry and every few MiB of a copy; whatever it throws
// stops the staging and goes on (the tree, half made, is the caller's).
void StageFolder(int folderFd, const FolderScan& scan, const std::string& tree,
                 std::optional<long long> clamp = std::nullopt, const std::function<void()>& checkpoint = {});

// A folder opened once and scanned, for the pre-flight and then the packing.
struct ScannedFolder {
  int fd = -1;
  FolderScan scan;
  ScannedFolder() = default;
  ScannedFolder(ScannedFolder&& o) noexcept : fd(o.fd), scan(std::move(o.scan)) { o.fd = -1; }
  ScannedFolder& operator=(ScannedFolder&&) = delete;
  ~ScannedFolder();
};
// Throws StepError (kExitFailed) when the folder cannot be opened; a missing
// one is named as such.
ScannedFolder ScanForPacking(const std::string& folder);

// Stages (times clamped to `clamp` when given, `checkpoint` as StageFolder
// takes it) and packs what the pre-flight scanned, whose problems were none.
// Throws StepError as PackFolder.
void PackScanned(const std::string& folder, const ScannedFolder& scanned, const std::string& tree,
                 const std::string& archive, int level, std::optional<long long> clamp,
                 const std::function<void(int)>& percent, const std::function<void()>& checkpoint);

// Packs the contents of `folder` into the new file `archive` (an absolute
// path): scans it (ScanFolder), stages what the scan found in the new folder
// `tree`, and runs 7zz there. `percent` gets 7zz's progress, 0 to 100. Throws
// StepError: kExitFailed listing every problem of the scan (nothing written)
// or when staging fails, kExitToolMissing without 7zz, kExitPackFailed when
// 7zz fails.
void PackFolder(const std::string& folder, const std::string& tree, const std::string& archive, int level,
                const std::function<void(int)>& percent);

}  // namespace tarvelo::pipeline
