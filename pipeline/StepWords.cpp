#include "pipeline/StepWords.h"

#include <cstddef>
#include <iterator>

#include "sfx/texts/Words.h"

namespace tarvelo::pipeline {
namespace {

struct Pair {
  const char* english;
  const char* chinese;
};
constexpr Pair kWords[] = {
    {"packing", "正在打包"},
    {"writing the installer", "正在写入安装程序"},
    {"putting the icon in", "正在写入图标"},
    {"putting the version information in", "正在写入版本信息"},
    {"signing", "正在签名"},
};
static_assert(std::size(kWords) == static_cast<std::size_t>(Say::Count));

}  // namespace

bool SpeakChinese() {
  static const bool chinese = sfxwords::IsChinese(sfxwords::LanguageOfEnvironment());
  return chinese;
}

const char* Word(Say what, bool chinese) {
  const Pair& p = kWords[static_cast<std::size_t>(what)];
  return chinese ? p.chinese : p.english;
}

const char* Word(Say what) { return Word(what, SpeakChinese()); }

}  // namespace tarvelo::pipeline
