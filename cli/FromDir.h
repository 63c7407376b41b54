#pragma once
// The archive made from a folder, with Debian's 7zz.
#include <functional>
#include <string>
#include <vector>

#include "cli/FolderScan.h"

namespace tarvelo::cli {

inline constexpr int kDefaultLevel = 5;

// 7zz's arguments: solid LZMA2 (7zz adds the filters the content calls for)
// at `level`, names relative to the folder (7zz runs inside it), modification
// times and attributes kept, no creation or access times. The thread count is
// fixed because LZMA2 splits its stream into blocks by it; with it fixed the
// same files give the same bytes on any machine. A symbolic link would be
// stored as a link, never followed (the folder 7zz reads holds none).
std::vector<std::string> PackArguments(const std::string& archive, int level);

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
void StageFolder(int folderFd, const FolderScan& scan, const std::string& tree);

// Packs the contents of `folder` into the new file `archive` (an absolute
// path): scans it (ScanFolder), stages what the scan found in the new folder
// `tree`, and runs 7zz there. `percent` gets 7zz's progress, 0 to 100. Throws
// StepError: kExitFailed listing every problem of the scan (nothing written)
// or when staging fails, kExitToolMissing without 7zz, kExitPackFailed when
// 7zz fails.
void PackFolder(const std::string& folder, const std::string& tree, const std::string& archive, int level,
                const std::function<void(int)>& percent);

}  // namespace tarvelo::cli
