// The words for the core's results (tarvelo-unsfx's fourteen languages and
// the builder's English) and how tarvelo-unsfx picks its language.
#include <gtest/gtest.h>

#include <set>

#include "SfxCore.h"
#include "SfxTestKit.h"
#include "SentenceCases.h"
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
TEST(Words, EveryCodeHasItsOwnWordsInEveryLanguage) {
  for (unsigned l = 0; l < sfxwords::kLanguageCount; ++l) {
    const Language lang = static_cast<Language>(l);
    SCOPED_TRACE(sfxwords::InfoOf(lang).tag);
    std::set<std::string> seen;
    for (int p = 1; p < static_cast<int>(Problem::Count); ++p) {
      std::string w = sfxwords::Word(static_cast<Problem>(p), lang);
      EXPECT_FALSE(w.empty()) << "problem " << p;
      EXPECT_TRUE(seen.insert(w).second) << "problem " << p << " repeats \"" << w << "\"";
      if (lang == Language::English || lang == Language::Chinese) EXPECT_EQ(HasNonAscii(w), lang == Language::Chinese) << w;
    }
    for (int r = 1; r < static_cast<int>(NameRule::Count); ++r) {
      std::string w = sfxwords::Word(static_cast<NameRule>(r), lang);
      EXPECT_FALSE(w.empty()) << "rule " << r;
      EXPECT_TRUE(seen.insert(w).second) << "rule " << r << " repeats \"" << w << "\"";
    }
  }
}

TEST(Words, SentencesCarryTheRuleAndTheDetails) {
  for (const auto& c : sfxtest::SentenceCases())
    EXPECT_EQ(sfxwords::Describe(c.result, c.lang), c.says) << c.says;
}

TEST(Words, LanguageFollowsLcAllThenLcMessagesThenLang) {
  const struct {
    const char *lcAll, *lcMessages, *lang;
    Language want;
  } cases[] = {
      {nullptr, nullptr, nullptr, Language::English},
      {nullptr, nullptr, "zh_CN.UTF-8", Language::Chinese},
      {nullptr, nullptr, "zh", Language::Chinese},
      {nullptr, nullptr, "zh_TW.Big5", Language::ChineseTraditional},
      {nullptr, nullptr, "zh@pinyin", Language::Chinese},
      {nullptr, nullptr, "de_DE.UTF-8", Language::German},
      {nullptr, nullptr, "pt_PT@euro", Language::Portuguese},
      {nullptr, nullptr, "C", Language::English},
      {nullptr, nullptr, "zhx_YY", Language::English},  // not the language "zh"
      {"", "", "zh_CN", Language::Chinese},             // empty counts as unset
      {nullptr, "en_US.UTF-8", "zh_CN.UTF-8", Language::English},
      {nullptr, "zh_SG", "C", Language::Chinese},
      {"C", "zh_CN", "zh_CN", Language::English},
      {"zh_HK.UTF-8", "C", "en_GB", Language::ChineseTraditional},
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
      {"LANG=C LC_MESSAGES=zh_SG", "tarvelo-unsfx: CRC 校验失败，文件已损坏：a.txt\n"},
      {"LANG=C LC_MESSAGES=zh_TW", "tarvelo-unsfx: CRC 檢查失敗，檔案已損毀：a.txt\n"},
      {"LANG=de_AT.UTF-8", "tarvelo-unsfx: CRC-Fehler, die Datei ist beschädigt: a.txt\n"},
      {"LANG=fr_CA.UTF-8", "tarvelo-unsfx: Erreur CRC, le fichier est endommagé : a.txt\n"},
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
