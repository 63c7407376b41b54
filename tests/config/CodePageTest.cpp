#include <gtest/gtest.h>

#include "config/CodePage.h"
#include "platform/Platform.h"

namespace tarvelo {
namespace {

TEST(CodePage, NamesAndNumbers) {
  const struct {
    const char* given;
    const char* normalized;
  } cases[] = {{"936", "CP936"},       {"65001", "UTF-8"}, {"utf8", "UTF-8"}, {"ANSI_X3.4-1968", "UTF-8"},
               {"C", "UTF-8"},         {"GBK", "GBK"},     {"cp1252", "cp1252"}};
  for (const auto& c : cases) EXPECT_EQ(NormalizeCodePageName(c.given), c.normalized) << c.given;
  EXPECT_THROW(CodePage("NO-SUCH-PAGE"), CodePageError);
  EXPECT_THROW(CodePage(""), CodePageError);
}

TEST(CodePage, ConvertsBothWays) {
  CodePage gbk("936");
  EXPECT_EQ(gbk.ToUtf8("\xB0\xB2\xD7\xB0"), "\xE5\xAE\x89\xE8\xA3\x85");
  EXPECT_EQ(gbk.FromUtf8("\xE5\xAE\x89\xE8\xA3\x85"), "\xB0\xB2\xD7\xB0");
  EXPECT_EQ(gbk.ToUtf8(""), "");
  EXPECT_EQ(gbk.ToUtf8("plain ASCII \\ % \""), "plain ASCII \\ % \"");
  // A long text crosses the converter's internal buffer.
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "\xB0\xB2";
  EXPECT_EQ(gbk.FromUtf8(gbk.ToUtf8(many)), many);
}

TEST(CodePage, UndecodableBytesBecomeReplacementCharacters) {
  CodePage gbk("GBK");
  // 0xFF starts nothing in GBK; a lead byte at the very end is cut off.
  EXPECT_EQ(gbk.ToUtf8("a\xFF" "b\xB0"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(CodePage::Utf8().ToUtf8("x\xC3"), "x\xEF\xBF\xBD");
}

TEST(CodePage, UnrepresentableCharacterIsNamed) {
  CodePage latin("CP1252");
  try {
    latin.FromUtf8("ab安");
    FAIL() << "no error";
  } catch (const UnrepresentableText& e) {
    EXPECT_NE(std::string(e.what()).find("安"), std::string::npos) << e.what();
  }
  EXPECT_EQ(latin.FromUtf8Lossy("ab安c"), "ab?c");
}

TEST(CodePage, FirstCharacterSearchSkipsTrailBytes) {
  CodePage gbk("GBK");
  const struct {
    std::string text;
    char c;
    std::size_t at;
  } cases[] = {
      {"\x82\x5C\\x", '\\', 2},       // 俓 then a real backslash
      {"\x82\x5C", '\\', std::string::npos},
      {"ab\\c", '\\', 2},
      {"\xB0\xB2%", '%', 2},
      {"\x82", '\\', std::string::npos},  // a lone lead byte at the end
  };
  for (const auto& c : cases) EXPECT_EQ(gbk.FindFirst(c.text, c.c), c.at) << c.text;
  EXPECT_EQ(DoubleFirst("\x82\x5C\\a\\b", '\\', gbk), "\x82\x5C\\\\a\\b");
  EXPECT_EQ(DoubleFirst("a\\b\\c", '\\', CodePage::Utf8()), "a\\\\b\\c");
}

TEST(CodePage, LocaleDecidesTheDefault) {
  // The C locale's plain ASCII counts as UTF-8, so the Chinese defaults work in a bare shell.
  const char* old = getenv("LC_ALL");
  std::string saved = old ? old : "";
  for (const char* locale : {"C", "POSIX", "C.UTF-8"}) {
    setenv("LC_ALL", locale, 1);
    EXPECT_EQ(CodePage(platform::LocaleCodeSet()).Name(), "UTF-8") << locale;
  }
  if (old) setenv("LC_ALL", saved.c_str(), 1); else unsetenv("LC_ALL");
}

}  // namespace
}  // namespace tarvelo
