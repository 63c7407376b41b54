#pragma once
// The module's own name rules applied to a scanned folder before anything is
// packed: every name the installer would refuse, and every two names that
// Windows would put on one file.
#include <string>
#include <vector>

#include "pipeline/FolderScan.h"
#include "sfx/texts/Words.h"

namespace tarvelo::pipeline {

struct NameProblem {
  std::string path;   // relative to the folder, '/'-separated
  std::string why;    // in words
};

// In the scan's order; case clashes name the earlier entry. The reasons are
// in `language`; without it, in tarvelo-cli's.
std::vector<NameProblem> CheckNames(const FolderScan& scan, sfxwords::Language language);
std::vector<NameProblem> CheckNames(const FolderScan& scan);

}  // namespace tarvelo::pipeline
