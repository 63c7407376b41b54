// The module's words and texts as it ships them: the LZMA blob the build
// packed (PackedTexts.h, made once by pack-texts) and the lookups of
// sfx/texts/Words.cpp compiled with SFXWORDS_PACKED, as in the module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PackedTexts.h"
#include "SfxCore.h"
#include "TextsTable.h"
#include "Unpack.h"
#include "SentenceCases.h"
#include "Words.h"
#include "WordsTable.h"

using sfxcore::NameRule;
using sfxcore::Problem;
using sfxwords::Language;

namespace {

#define SFX_TEXT_ID(name, zh, en) name,
enum TextId : unsigned { SFX_TEXTS(SFX_TEXT_ID) kTextCount };
#undef SFX_TEXT_ID

// Each table in its own order (its enum's), straight from the X-macros.
struct Tables {
  std::vector<std::string> problems, rules, glue, texts;
  std::size_t Strings() const { return problems.size() + rules.size() + glue.size() + texts.size(); }
};
Tables FromTables(Language lang) {
  const bool zh = lang == Language::Chinese;
#define PICK(name, chinese, english) zh ? chinese : english,
  return Tables{{SFX_PROBLEM_WORDS(PICK)}, {SFX_RULE_WORDS(PICK)}, {SFX_GLUE_WORDS(PICK)}, {SFX_TEXTS(PICK)}};
#undef PICK
}

// A language's strings in the blob's order, as the module holds a carried one.
std::string Joined(const Tables& t) {
  std::string joined;
  for (const auto* table : {&t.problems, &t.rules, &t.glue, &t.texts})
    for (const std::string& s : *table) joined += s + '\0';
  return joined;
}

class PackedTexts : public testing::Test {
 protected:
  // The module's first call (once is enough, again does no harm), then
  // Chinese as the installer would carry it: the built-in English and one
  // carried language side by side.
  static void SetUpTestSuite() {
    ASSERT_TRUE(sfxwords::UnpackTexts());
    static const std::string chinese = Joined(FromTables(Language::Chinese));
    sfxwords::UseCarried(Language::Chinese, chinese.c_str());
  }
};

TEST_F(PackedTexts, EveryWordAndTextIsFoundByItsIdInBothLanguages) {
  EXPECT_LT(sizeof sfxwords::packed::kData, sfxwords::packed::kSize * 6 / 10);  // what the module gains by it
  for (Language lang : {Language::English, Language::Chinese}) {
    SCOPED_TRACE(lang == Language::Chinese ? "Chinese" : "English");
    const Tables want = FromTables(lang);
    ASSERT_EQ(want.problems.size(), static_cast<std::size_t>(Problem::Count));
    ASSERT_EQ(want.rules.size(), static_cast<std::size_t>(NameRule::Count));
    ASSERT_EQ(want.texts.size(), std::size_t{kTextCount});
    for (unsigned i = 0; i < want.problems.size(); ++i)
      EXPECT_EQ(sfxwords::Word(static_cast<Problem>(i), lang), want.problems[i]) << "problem " << i;
    for (unsigned i = 0; i < want.rules.size(); ++i)
      EXPECT_EQ(sfxwords::Word(static_cast<NameRule>(i), lang), want.rules[i]) << "rule " << i;
    for (unsigned i = 0; i < kTextCount; ++i) EXPECT_EQ(sfxwords::Text(i, lang), want.texts[i]) << "text " << i;
  }
}

// The glue between the pieces comes from the blob as well.
TEST_F(PackedTexts, SentencesJoinTheirPiecesWithTheLanguagesGlue) {
  for (const auto& c : sfxtest::SentenceCases())
    EXPECT_EQ(sfxwords::Describe(c.result, c.lang), c.says) << c.says;
}

// Unpacks the build's blob, or a damaged copy, as the module does: into a
// buffer of exactly the unpacked size.
bool UnpackInto(const std::string& data, std::string* out) {
  using namespace sfxwords::packed;
  std::vector<unsigned short> probs(sfxwords::ProbsFor(kLc, kLp));
  return sfxwords::Unpack(reinterpret_cast<const unsigned char*>(data.data()), data.size(), kLc, kLp, kPb,
                          out->data(), out->size(), probs.data());
}

// No text may hold a NUL of its own: every lookup after it would be one off.
TEST(PackedTextsBlob, HoldsOneNulAfterEachString) {
  const std::string data(reinterpret_cast<const char*>(sfxwords::packed::kData), sizeof sfxwords::packed::kData);
  std::string raw(sfxwords::packed::kSize, 'x');
  ASSERT_TRUE(UnpackInto(data, &raw));
  std::size_t nuls = 0;
  for (char c : raw) nuls += c == '\0';
  EXPECT_EQ(nuls, FromTables(Language::English).Strings());
  EXPECT_EQ(raw.back(), '\0');
}

// A fault cannot happen in a correct build, but must leave empty texts, not
// a blob without its NULs for the lookups to run past.
TEST(PackedTextsBlob, InputThatCannotUnpackLeavesEmptyTexts) {
  const std::string data(reinterpret_cast<const char*>(sfxwords::packed::kData), sizeof sfxwords::packed::kData);
  ASSERT_GT(data.size(), 16u);
  std::string firstByte = data;
  firstByte[0] = 1;  // a range coder's stream starts with a zero byte
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"first bytes only", data.substr(0, 4)},
      {"cut in half", data.substr(0, data.size() / 2)},
      {"bad first byte", firstByte},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out(sfxwords::packed::kSize, 'x');
    EXPECT_FALSE(UnpackInto(c.data, &out));
    EXPECT_EQ(out, std::string(sfxwords::packed::kSize, '\0'));
    EXPECT_STREQ(sfxwords::Nth(out.c_str(), FromTables(Language::English).Strings() - 1), "");
  }
}

}  // namespace
