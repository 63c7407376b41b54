#pragma once
// The archive made from a folder, with Debian's 7zz.
#include <functional>
#include <string>
#include <vector>

namespace tarvelo::cli {

inline constexpr int kDefaultLevel = 5;

// 7zz's arguments: solid LZMA2 (7zz adds the filters the content calls for)
// at `level`, names relative to the folder (7zz runs inside it), modification
// times and attributes kept, no creation or access times. The thread count is
// fixed because LZMA2 splits its stream into blocks by it; with it fixed the
// same files give the same bytes on any machine.
std::vector<std::string> PackArguments(const std::string& archive, int level);

// Packs the contents of `folder` into the new file `archive` (an absolute
// path). `percent` gets 7zz's progress, 0 to 100. Throws StepError:
// kExitToolMissing without 7zz, kExitPackFailed when it fails.
void PackFolder(const std::string& folder, const std::string& archive, int level,
                const std::function<void(int)>& percent);

}  // namespace tarvelo::cli
