// The module keeps its words and texts as one LZMA blob that the build packs
// (sfx/tools/PackTexts) and the module unpacks at start-up (sfxwords::Unpack).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PackTexts.h"
#include "SfxCore.h"
#include "TextsTable.h"
#include "Unpack.h"
#include "Words.h"
#include "WordsTable.h"

using sfxcore::NameRule;
using sfxcore::Problem;
using sfxwords::Language;

namespace {

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The search over the encoder's settings takes a second: once for all tests.
const packtexts::Packed& PackedOnce() {
  static const packtexts::Packed p = packtexts::Pack(packtexts::Raw());
  return p;
}

// Unpacks as the module does, into a buffer of exactly the unpacked size.
bool UnpackInto(const std::string& data, const packtexts::Packed& p, std::string* out) {
  std::vector<unsigned short> probs(sfxwords::ProbsFor(p.lc, p.lp));
  return sfxwords::Unpack(Bytes(data), data.size(), p.lc, p.lp, p.pb, out->data(), out->size(), probs.data());
}

// What the module's lookups must find: for each language the words (from
// the native tables' plain strings), the glue and the module's texts.
std::vector<std::string> Expected(Language lang) {
  std::vector<std::string> v;
  for (int i = 0; i < static_cast<int>(Problem::Count); ++i) v.push_back(sfxwords::Word(static_cast<Problem>(i), lang));
  for (int i = 0; i < static_cast<int>(NameRule::Count); ++i)
    v.push_back(sfxwords::Word(static_cast<NameRule>(i), lang));
  bool zh = lang == Language::Chinese;
#define PICK(name, chinese, english) v.push_back(zh ? chinese : english);
  SFX_GLUE_WORDS(PICK)
  SFX_TEXTS(PICK)
#undef PICK
  return v;
}

TEST(PackedTexts, UnpackToEveryWordAndTextInOrderEnglishThenChinese) {
  std::string raw = packtexts::Raw();
  const packtexts::Packed& p = PackedOnce();
  ASSERT_FALSE(p.data.empty());
  EXPECT_LT(p.data.size(), raw.size() * 6 / 10);  // what the module gains by it
  std::string back(raw.size(), 'x');
  ASSERT_TRUE(UnpackInto(p.data, p, &back));
  ASSERT_EQ(back, raw);

  unsigned n = packtexts::StringsPerLanguage();
  std::size_t nuls = 0;
  for (char c : back) nuls += c == '\0';
  EXPECT_EQ(nuls, 2 * n);  // no text holds a NUL of its own
  for (Language lang : {Language::English, Language::Chinese}) {
    std::vector<std::string> want = Expected(lang);
    ASSERT_EQ(want.size(), n);
    unsigned base = lang == Language::Chinese ? n : 0;
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(sfxwords::Nth(back.c_str(), base + i), want[i]) << i;
  }
}

// A fault cannot happen in a correct build, but must leave empty texts, not
// a blob without its NULs for the lookups to run past.
TEST(PackedTexts, InputThatCannotUnpackLeavesEmptyTexts) {
  std::string raw = packtexts::Raw();
  const packtexts::Packed& p = PackedOnce();
  ASSERT_GT(p.data.size(), 16u);
  std::string firstByte = p.data;
  firstByte[0] = 1;  // a range coder's stream starts with a zero byte
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"first bytes only", p.data.substr(0, 4)},
      {"cut in half", p.data.substr(0, p.data.size() / 2)},
      {"bad first byte", firstByte},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out(raw.size(), 'x');
    EXPECT_FALSE(UnpackInto(c.data, p, &out));
    EXPECT_EQ(out, std::string(raw.size(), '\0'));
    EXPECT_STREQ(sfxwords::Nth(out.c_str(), 2 * packtexts::StringsPerLanguage() - 1), "");
  }
}

}  // namespace
