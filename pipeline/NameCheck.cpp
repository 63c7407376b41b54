#include "pipeline/NameCheck.h"

#include <unordered_map>

#include "Internal.h"  // sfxcore::FoldName, the native build's case folding
#include "SfxCore.h"
#include "sfx/texts/Words.h"
#include "pipeline/FromDir.h"
#include "pipeline/StepWords.h"

namespace tarvelo::pipeline {

std::vector<NameProblem> CheckNames(const FolderScan& scan) {
  return CheckNames(scan, SpeakChinese() ? sfxwords::Language::Chinese : sfxwords::Language::English);
}

std::vector<NameProblem> CheckNames(const FolderScan& scan, sfxwords::Language language) {
  std::vector<NameProblem> problems;
  // Every entry's folded path: the folders are entries too, so a file and a
  // folder whose names differ only in case meet here as well.
  std::unordered_map<std::u16string, std::string> seen;
  for (const ScanEntry& e : scan.entries) {
    std::string normalized;
    sfxcore::NameRule rule = sfxcore::CheckName(e.path, &normalized);
    if (rule != sfxcore::NameRule::None) {
      problems.push_back({e.path, sfxwords::Word(rule, language)});
      continue;
    }
    auto [it, added] = seen.emplace(sfxcore::FoldName(normalized), e.path);
    if (!added)
      problems.push_back({e.path, std::string(language == sfxwords::Language::Chinese ? "在 Windows 上与此名称相同："
                                                                                       : "Windows sees the same name as ") +
                                      PrintablePath(it->second)});
  }
  return problems;
}

}  // namespace tarvelo::pipeline
