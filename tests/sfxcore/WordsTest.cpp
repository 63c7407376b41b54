// The words for the core's results (both languages of tarvelo-unsfx and the
// builder) and how tarvelo-unsfx picks its language.
#include <gtest/gtest.h>

#include <set>

#include "SfxCore.h"
#include "SfxTestKit.h"
#include "Words.h"

using namespace sfxtest;
using sfxcore::NameRule;
using sfxcore::Problem;
using sfxwords::Language;

namespace {

bool HasNonAscii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// A code without words would print an empty message.
TEST(Words, EveryCodeHasItsOwnWordsInBothLanguages) {
  for (Language lang : {Language::Chinese, Language::English}) {
    std::set<std::string> seen;
    for (int p = 1; p < static_cast<int>(Problem::Count); ++p) {
      std::string w = sfxwords::Word(static_cast<Problem>(p), lang);
      EXPECT_FALSE(w.empty()) << "problem " << p;
      EXPECT_TRUE(seen.insert(w).second) << "problem " << p << " repeats \"" << w << "\"";
      EXPECT_EQ(HasNonAscii(w), lang == Language::Chinese) << w;
    }
    for (int r = 1; r < static_cast<int>(NameRule::Count); ++r) {
      std::string w = sfxwords::Word(static_cast<NameRule>(r), lang);
      EXPECT_FALSE(w.empty()) << "rule " << r;
      EXPECT_TRUE(seen.insert(w).second) << "rule " << r << " repeats \"" << w << "\"";
    }
  }
}

TEST(Words, SentencesCarryTheRuleAndTheDetails) {
  sfxcore::Result unsafe(Problem::UnsafeName, "../evil.txt");
  unsafe.rule = NameRule::DotDot;
  sfxcore::Result clash(Problem::NameClash, "Readme.TXT");
  clash.detail2 = "readme.txt";
  const struct {
    sfxcore::Result result;
    Language lang;
    std::string says;
  } cases[] = {
      {unsafe, Language::English, "Unsafe name in the archive (a \"..\" component): ../evil.txt"},
      {unsafe, Language::Chinese, "压缩包中的文件名不安全（含有“..”上级目录）：../evil.txt"},
      {clash, Language::English,
       "Two entries of the archive would be the same file (names that differ only in case, or repeat): "
       "Readme.TXT and readme.txt"},
      {clash, Language::Chinese, "压缩包中有两个项目会写到同一个文件（名称仅大小写不同或重复）：Readme.TXT 与 readme.txt"},
      {sfxcore::Result(Problem::BadHeader), Language::English, "The archive's header is damaged"},
      {sfxcore::Result(Problem::UnsupportedMethod, "PPMD"), Language::Chinese, "不支持的压缩方法：PPMD"},
  };
  for (const auto& c : cases) EXPECT_EQ(sfxwords::Describe(c.result, c.lang), c.says);
}

TEST(Words, LanguageFollowsLcAllThenLcMessagesThenLang) {
  const struct {
    const char *lcAll, *lcMessages, *lang;
    Language want;
  } cases[] = {
      {nullptr, nullptr, nullptr, Language::English},
      {nullptr, nullptr, "zh_CN.UTF-8", Language::Chinese},
      {nullptr, nullptr, "zh", Language::Chinese},
      {nullptr, nullptr, "zh_TW.Big5", Language::Chinese},
      {nullptr, nullptr, "zh@pinyin", Language::Chinese},
      {nullptr, nullptr, "de_DE.UTF-8", Language::English},
      {nullptr, nullptr, "C", Language::English},
      {nullptr, nullptr, "zhx_YY", Language::English},  // not the language "zh"
      {"", "", "zh_CN", Language::Chinese},             // empty counts as unset
      {nullptr, "en_US.UTF-8", "zh_CN.UTF-8", Language::English},
      {nullptr, "zh_SG", "C", Language::Chinese},
      {"C", "zh_CN", "zh_CN", Language::English},
      {"zh_HK.UTF-8", "C", "en_GB", Language::Chinese},
      {"C.UTF-8", nullptr, "zh_CN.UTF-8", Language::English},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " / " + (c.lcMessages ? c.lcMessages : "-") + " / " +
                 (c.lang ? c.lang : "-"));
    EXPECT_EQ(sfxwords::LanguageFromLocale(c.lcAll, c.lcMessages, c.lang), c.want);
  }
}

// The real program on a damaged archive, in locales that need not exist here.
TEST(Words, TarveloUnsfxSpeaksTheLocalesLanguage) {
  TempDir tmp;
  std::string archive = Write7z({Item{u"a.txt", "payload", false}}).Flat();
  archive[32] ^= 1;  // the file's data: its CRC no longer matches
  WriteFile(tmp / "bad.7z", archive);
  const struct {
    const char* env;
    std::string says;
  } cases[] = {
      {"LANG=zh_CN.UTF-8", "tarvelo-unsfx: CRC 校验失败，文件已损坏：a.txt\n"},
      {"LANG=C", "tarvelo-unsfx: CRC mismatch, the file is damaged: a.txt\n"},
      {"LANG=C LC_MESSAGES=zh_TW", "tarvelo-unsfx: CRC 校验失败，文件已损坏：a.txt\n"},
      {"LANG=zh_CN.UTF-8 LC_ALL=en_US.UTF-8", "tarvelo-unsfx: CRC mismatch, the file is damaged: a.txt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env);
    std::string out;
    int code = sfxtest::Run(std::string("env -u LC_ALL -u LC_MESSAGES -u LANG ") + c.env + " " + Quote(TARVELO_UNSFX) + " " +
                       Quote((tmp / "bad.7z").string()) + " -o " + Quote((tmp / "out").string()),
                   &out);
    EXPECT_EQ(code, sfxcore::kDamaged);
    EXPECT_EQ(out, c.says);
  }
}

}  // namespace
