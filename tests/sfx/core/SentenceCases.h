// Sentences the lookups must make from a result, in both languages: checked
// against the plain tables (WordsTest) and the packed blob the module ships
// (PackedTextsTest), which are two programs since their lookups share names.
#pragma once

#include <string>
#include <vector>

#include "SfxCore.h"
#include "Words.h"

namespace sfxtest {

struct SentenceCase {
  sfxcore::Result result;
  sfxwords::Language lang;
  std::string says;
};

inline std::vector<SentenceCase> SentenceCases() {
  using sfxcore::Problem;
  using sfxwords::Language;
  sfxcore::Result unsafe(Problem::UnsafeName, "../evil.txt");
  unsafe.rule = sfxcore::NameRule::DotDot;
  sfxcore::Result clash(Problem::NameClash, "Readme.TXT");
  clash.detail2 = "readme.txt";
  return {
      {unsafe, Language::English, "Unsafe name in the archive (a \"..\" component): ../evil.txt"},
      {unsafe, Language::Chinese, "压缩包中的文件名不安全（含有“..”上级目录）：../evil.txt"},
      {clash, Language::English,
       "Two entries of the archive would be the same file (names that differ only in case, or repeat): "
       "Readme.TXT and readme.txt"},
      {clash, Language::Chinese, "压缩包中有两个项目会写到同一个文件（名称仅大小写不同或重复）：Readme.TXT 与 readme.txt"},
      {sfxcore::Result(Problem::BadHeader), Language::English, "The archive's header is damaged"},
      {sfxcore::Result(Problem::UnsupportedMethod, "PPMD"), Language::Chinese, "不支持的压缩方法：PPMD"},
  };
}

}  // namespace sfxtest
