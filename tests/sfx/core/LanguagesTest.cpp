// The fourteen languages' tables, the fallback from a user's language tag to
// one of them, and the resource that carries the added ones into an
// installer, read back as the module reads it.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Blob.h"
#include "Carried.h"
#include "CarriedPack.h"
#include "Languages.h"
#include "Translations.h"
#include "Unpack.h"

namespace {

using sfxwords::Language;
using sfxwords::TableText;

const char* NameOf(unsigned index) {
  static const char* const kNames[] = {
#define SFX_NAME(name, zh, en) #name,
      SFX_ALL_STRINGS(SFX_NAME)
#undef SFX_NAME
  };
  return kNames[index];
}

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::size_t Count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// What a translation must keep exactly as English has it: the switches, the
// <...> placeholders, numbers, the characters cmd interprets, the names of
// things (7zAES, CRC, ANSI, cmd, Windows), ".." as a name part, and the line
// structure. Quotes around ".." are each language's own.
std::map<std::string, std::size_t> Kept(const std::string& s) {
  std::map<std::string, std::size_t> kept;
  for (const char* word : {"7zAES", "CRC", "ANSI", "cmd", "Windows", "-o<", "/D=<", "%", "!", "<", "\n"})
    if (std::size_t n = Count(s, word)) kept[word] = n;
  for (const char* sw : {"-y", "/S", "-o", "/D=", "-?", "/?", "-h"}) {
    const std::string w = sw;
    for (std::size_t at = s.find(w); at != std::string::npos; at = s.find(w, at + 1)) {
      const bool starts = at == 0 || !(IsAsciiAlnum(s[at - 1]) || s[at - 1] == '-' || s[at - 1] == '/');
      const bool ends = at + w.size() == s.size() || !(s[at + w.size()] >= 'a' && s[at + w.size()] <= 'z');
      if (starts && ends) ++kept["switch " + w];
    }
  }
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] >= '0' && s[i] <= '9') {
      std::size_t j = i;
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      ++kept["number " + s.substr(i, j - i)];
      i = j;
    } else {
      ++i;
    }
  }
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "..") == 0 && (i == 0 || s[i - 1] != '.') && s.compare(i + 2, 1, ".") != 0) ++kept["\"..\""];
    // A quote cmd interprets, not one around "..".
    if (s[i] == '"' && s.compare(i + 1, 2, "..") != 0 && (i < 2 || s.compare(i - 2, 2, "..") != 0)) ++kept["\""];
  }
  return kept;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

TEST(Languages, EveryLanguageHasEveryTextWithEnglishsPlaceholders) {
  for (unsigned l = 1; l < sfxwords::kLanguageCount; ++l) {
    const Language language = static_cast<Language>(l);
    for (unsigned i = 0; i < sfxwords::blob::kStrings; ++i) {
      SCOPED_TRACE(std::string(sfxwords::InfoOf(language).tag) + " " + NameOf(i));
      const std::string en = TableText(Language::English, i), text = TableText(language, i);
      if (std::string(NameOf(i)) == "kUiFonts") continue;  // font faces, not a text: checked below
      // Only the "None" entries are empty, in every language.
      EXPECT_EQ(text.empty(), en.empty()) << text;
      EXPECT_TRUE(ValidUtf8(text));
      EXPECT_EQ(Kept(text), Kept(en)) << text;
      // A detail (a path, an argument) follows these.
      if (EndsWith(en, ": ")) EXPECT_TRUE(EndsWith(text, ": ") || EndsWith(text, "：")) << text;
    }
  }
}

// The font faces each language asks for: names the module can put in a
// LOGFONTW (at most 31 UTF-16 units, no empty one between commas); none for
// English and the languages in Latin or Cyrillic script, one at least for
// Chinese, Japanese and Korean.
TEST(Languages, EachLanguageNamesTheUiFontsItsScriptWants) {
  unsigned index = 0;
  while (std::string(NameOf(index)) != "kUiFonts") ++index;
  for (unsigned l = 0; l < sfxwords::kLanguageCount; ++l) {
    const Language language = static_cast<Language>(l);
    SCOPED_TRACE(sfxwords::InfoOf(language).tag);
    const std::string faces = TableText(language, index);
    const bool cjk = language == Language::Chinese || language == Language::ChineseTraditional ||
                     language == Language::Japanese || language == Language::Korean;
    EXPECT_EQ(faces.empty(), !cjk) << faces;
    if (faces.empty()) continue;
    for (std::size_t start = 0;;) {
      const std::size_t end = faces.find(',', start);
      const std::string face = faces.substr(start, end == std::string::npos ? std::string::npos : end - start);
      EXPECT_FALSE(face.empty()) << faces;
      EXPECT_LE(face.size(), 31u) << face;  // ASCII below: one UTF-16 unit a byte
      for (char c : face) EXPECT_TRUE(c >= ' ' && c <= '~') << face;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
}

// The rules above would pass a table that forgot what it keeps: each kind
// of slip, caught.
TEST(Languages, ThePlaceholderCheckCatchesEachKindOfSlip) {
  const std::string en = "Use -o<folder> or /D=<folder>: 0 done, 7zAES (%, ! or \") a \"..\" part\n";
  EXPECT_EQ(Kept("Nutze -o<Ordner> oder /D=<Ordner>: 0 fertig, 7zAES (%, ! oder \") ein „..“-Teil\n"), Kept(en));
  for (const char* slip : {
           "Nutze -o <Ordner> oder /D=<Ordner>: 0 fertig, 7zAES (%, ! oder \") ein „..“-Teil\n",  // switch split
           "Nutze -o<Ordner> oder /D=Ordner: 0 fertig, 7zAES (%, ! oder \") ein „..“-Teil\n",     // placeholder lost
           "Nutze -o<Ordner> oder /D=<Ordner>: null fertig, 7zAES (%, ! oder \") ein „..“-Teil\n", // number spelt out
           "Nutze -o<Ordner> oder /D=<Ordner>: 0 fertig, 7zAES (%, ! oder „) ein „..“-Teil\n",     // cmd's quote
           "Nutze -o<Ordner> oder /D=<Ordner>: 0 fertig, 7zAES (%, ! oder \") ein „...“-Teil\n",   // ".." lost
           "Nutze -o<Ordner> oder /D=<Ordner>: 0 fertig, 7zAES (%, ! oder \") ein „..“-Teil",      // line break lost
       })
    EXPECT_NE(Kept(slip), Kept(en)) << slip;
}

TEST(Languages, TheUsersTagFallsBackAsWindowsDoes) {
  const sfxwords::LanguageSet builtIn = sfxwords::kBuiltIn;
  const struct {
    const char* tag;
    sfxwords::LanguageSet available;
    Language want;
  } cases[] = {
      {"zh-TW", sfxwords::kAllLanguages, Language::ChineseTraditional},
      {"zh-HK", sfxwords::kAllLanguages, Language::ChineseTraditional},
      {"zh_MO.UTF-8", sfxwords::kAllLanguages, Language::ChineseTraditional},
      {"zh-Hant", sfxwords::kAllLanguages, Language::ChineseTraditional},
      {"zh-SG", sfxwords::kAllLanguages, Language::Chinese},
      {"zh-CN", sfxwords::kAllLanguages, Language::Chinese},
      {"zh", sfxwords::kAllLanguages, Language::Chinese},
      {"zh-Hans-HK", sfxwords::kAllLanguages, Language::Chinese},  // the script decides, not the region
      {"pt-PT", sfxwords::kAllLanguages, Language::Portuguese},
      {"pt-BR", sfxwords::kAllLanguages, Language::Portuguese},
      {"de-AT", sfxwords::kAllLanguages, Language::German},  // the neutral language
      {"DE_ch@euro", sfxwords::kAllLanguages, Language::German},
      {"fr-CA", sfxwords::kAllLanguages, Language::French},
      {"es-MX", sfxwords::kAllLanguages, Language::Spanish},
      {"nl-BE", sfxwords::kAllLanguages, Language::Dutch},
      {"ja-JP", sfxwords::kAllLanguages, Language::Japanese},
      {"ko-KR", sfxwords::kAllLanguages, Language::Korean},
      {"ru-RU", sfxwords::kAllLanguages, Language::Russian},
      {"it-CH", sfxwords::kAllLanguages, Language::Italian},
      {"pl-PL", sfxwords::kAllLanguages, Language::Polish},
      {"tr_TR.UTF-8", sfxwords::kAllLanguages, Language::Turkish},
      {"sr-Latn", sfxwords::kAllLanguages, Language::English},  // not one of ours: English
      {"sr-Latn-RS", sfxwords::kAllLanguages, Language::English},
      {"xx", sfxwords::kAllLanguages, Language::English},
      {"zhx-TW", sfxwords::kAllLanguages, Language::English},  // not the language "zh"
      {"", sfxwords::kAllLanguages, Language::English},
      {"C", sfxwords::kAllLanguages, Language::English},
      {"en-GB", sfxwords::kAllLanguages, Language::English},
      // An installer without the language: English, not a neighbour.
      {"ja-JP", builtIn, Language::English},
      {"zh-TW", builtIn, Language::English},
      {"zh-CN", builtIn, Language::English},
      {"de-AT", builtIn | sfxwords::Bit(Language::French), Language::English},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sfxwords::LanguageOfTag(c.tag, c.available), c.want) << "\"" << c.tag << "\"";
}

// The module's way in: Windows' UI language as a LANGID.
TEST(Languages, TheUsersLangIdFallsBackAsWindowsDoes) {
  const struct {
    std::uint16_t langId;
    sfxwords::LanguageSet available;
    Language want;
  } cases[] = {
      {0x0404, sfxwords::kAllLanguages, Language::ChineseTraditional},  // zh-TW
      {0x0C04, sfxwords::kAllLanguages, Language::ChineseTraditional},  // zh-HK
      {0x1404, sfxwords::kAllLanguages, Language::ChineseTraditional},  // zh-MO
      {0x7C04, sfxwords::kAllLanguages, Language::ChineseTraditional},  // zh-Hant
      {0x1004, sfxwords::kAllLanguages, Language::Chinese},             // zh-SG
      {0x0804, sfxwords::kAllLanguages, Language::Chinese},             // zh-CN
      {0x0004, sfxwords::kAllLanguages, Language::Chinese},             // zh-Hans
      {0x0816, sfxwords::kAllLanguages, Language::Portuguese},          // pt-PT
      {0x0C07, sfxwords::kAllLanguages, Language::German},              // de-AT: the neutral language
      {0x0C0C, sfxwords::kAllLanguages, Language::French},              // fr-CA
      {0x080A, sfxwords::kAllLanguages, Language::Spanish},             // es-MX
      {0x241A, sfxwords::kAllLanguages, Language::English},             // sr-Latn-RS: not one of ours
      {0x041A, sfxwords::kAllLanguages, Language::English},             // hr-HR, Serbian's primary language
      {0x0000, sfxwords::kAllLanguages, Language::English},             // none
      {0x0809, sfxwords::kAllLanguages, Language::English},             // en-GB
      {0x0411, sfxwords::kBuiltIn, Language::English},  // an installer without Japanese
      {0x0C07, sfxwords::kBuiltIn | sfxwords::Bit(Language::French), Language::English},
  };
  for (const auto& c : cases) EXPECT_EQ(sfxwords::LanguageOfLangId(c.langId, c.available), c.want) << c.langId;
  // Each language's own key finds it, as the tag does.
  for (unsigned l = 0; l < sfxwords::kLanguageCount; ++l) {
    const sfxwords::LanguageInfo& info = sfxwords::kLanguages[l];
    EXPECT_EQ(sfxwords::LanguageOfLangId(info.langId), static_cast<Language>(l)) << info.tag;
    EXPECT_EQ(sfxwords::LanguageOfTag(info.tag), static_cast<Language>(l)) << info.tag;
  }
}

TEST(Languages, TheBuilderNamesLanguagesByTheirTags) {
  for (unsigned l = 0; l < sfxwords::kLanguageCount; ++l) {
    Language found = Language::Count;
    EXPECT_TRUE(sfxwords::LanguageNamed(sfxwords::kLanguages[l].tag, &found));
    EXPECT_EQ(found, static_cast<Language>(l));
  }
  Language found = Language::English;
  EXPECT_TRUE(sfxwords::LanguageNamed("ZH-hant", &found));
  EXPECT_EQ(found, Language::ChineseTraditional);
  for (const char* unknown : {"", "pt", "zh", "zh-TW", "english", "de-", "dee"})
    EXPECT_FALSE(sfxwords::LanguageNamed(unknown, &found)) << unknown;
}

// The module's way: find the language, unpack, check the table, read it.
std::vector<std::string> ReadBack(const std::string& resource, Language language) {
  sfxwords::carried::Part part;
  const auto* bytes = reinterpret_cast<const unsigned char*>(resource.data());
  if (!sfxwords::carried::Find(bytes, resource.size(), sfxwords::InfoOf(language).langId, &part)) return {};
  std::string raw(part.unpackedSize, '\0');
  std::vector<unsigned short> probs(sfxwords::ProbsFor(part.lc, part.lp));
  if (!sfxwords::Unpack(part.data, part.dataSize, part.lc, part.lp, part.pb, raw.data(), raw.size(), probs.data()) ||
      !sfxwords::carried::HoldsTable(raw.data(), raw.size(), part.offset))
    return {};
  std::vector<std::string> strings;
  for (std::size_t at = part.offset; strings.size() < sfxwords::blob::kStrings; at += strings.back().size() + 1)
    strings.emplace_back(raw.c_str() + at);
  return strings;
}

TEST(Languages, TheCarriedResourceHoldsTheAddedLanguagesAsTheModuleReadsThem) {
  const std::string all = sfxwords::carried::Build(sfxwords::kAllLanguages);
  ASSERT_FALSE(all.empty());
  std::cout << "the twelve added languages: " << all.size() << " bytes\n";
  EXPECT_EQ(sfxwords::carried::LanguagesIn(all), sfxwords::kAllLanguages & ~sfxwords::kBuiltIn);
  for (unsigned l = 0; l < sfxwords::kLanguageCount; ++l) {
    const Language language = static_cast<Language>(l);
    SCOPED_TRACE(sfxwords::InfoOf(language).tag);
    const std::vector<std::string> back = ReadBack(all, language);
    if (sfxwords::kBuiltIn & sfxwords::Bit(language)) {
      EXPECT_TRUE(back.empty());  // the module has these itself
      continue;
    }
    ASSERT_EQ(back.size(), sfxwords::blob::kStrings);
    for (unsigned i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], TableText(language, i)) << NameOf(i);
  }
  // A choice of languages holds those only; the built-in ones need nothing.
  const std::string two =
      sfxwords::carried::Build(sfxwords::Bit(Language::German) | sfxwords::Bit(Language::Japanese) | sfxwords::kBuiltIn);
  EXPECT_EQ(sfxwords::carried::LanguagesIn(two), sfxwords::Bit(Language::German) | sfxwords::Bit(Language::Japanese));
  EXPECT_LT(two.size(), all.size());
  EXPECT_EQ(ReadBack(two, Language::Japanese).size(), sfxwords::blob::kStrings);
  EXPECT_TRUE(sfxwords::carried::Build(sfxwords::kBuiltIn).empty());
}

// A damaged resource gives no table (the module then speaks English), and
// nothing is read outside it.
TEST(Languages, ADamagedCarriedResourceGivesNoTable) {
  const std::string good = sfxwords::carried::Build(sfxwords::Bit(Language::German) | sfxwords::Bit(Language::Dutch));
  ASSERT_EQ(ReadBack(good, Language::Dutch).size(), sfxwords::blob::kStrings);
  std::vector<std::pair<const char*, std::string>> damaged;
  for (std::size_t cut : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{20}, good.size() / 2,
                          good.size() - 1})
    damaged.emplace_back("cut short", good.substr(0, cut));
  std::string s = good;
  s[1] = 5;  // lc + lp over 4: more decoder state than the module sizes for
  damaged.emplace_back("lc", s);
  s = good;
  s[0] = 40;  // more languages than the resource has room for
  damaged.emplace_back("count", s);
  s = good;
  s[4] = s[5] = s[6] = s[7] = '\xff';  // an unpacked size past the limit
  damaged.emplace_back("size", s);
  s = good;
  s[8 + 6 + 2] = s[8 + 6 + 3] = '\x7f';  // Dutch's offset past the end
  damaged.emplace_back("offset", s);
  s = good;
  s[4] = static_cast<char>(s[4] - 1);  // one byte short: the last table has no end
  damaged.emplace_back("one short", s);
  for (const auto& [what, bytes] : damaged) EXPECT_TRUE(ReadBack(bytes, Language::Dutch).empty()) << what;
}

}  // namespace
