#include "Words.h"

#include <cstdlib>
#include <cstring>

#include "WordsTable.h"
#ifdef SFXWORDS_PACKED
#include "PackedTexts.h"
#include "TextsTable.h"
#include "Unpack.h"
#endif

namespace sfxwords {
namespace {

using sfxcore::NameRule;
using sfxcore::Problem;

// The lists must follow the enums one for one.
#define SFX_PROBLEM(name, zh, en) Problem::name,
#define SFX_RULE(name, zh, en) NameRule::name,
constexpr Problem kProblems[] = {SFX_PROBLEM_WORDS(SFX_PROBLEM)};
constexpr NameRule kRules[] = {SFX_RULE_WORDS(SFX_RULE)};
template <typename E, std::size_t N>
constexpr bool InOrder(const E (&list)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(list[i]) != i) return false;
  return N == static_cast<std::size_t>(E::Count);
}
static_assert(InOrder(kProblems), "SFX_PROBLEM_WORDS must list every Problem in order");
static_assert(InOrder(kRules), "SFX_RULE_WORDS must list every NameRule in order");

constexpr unsigned kRuleBase = static_cast<unsigned>(Problem::Count);
constexpr unsigned kGlueBase = kRuleBase + static_cast<unsigned>(NameRule::Count);
#define SFX_GLUE(name, zh, en) k##name,
enum Glue : unsigned { kBeforeGlue = kGlueBase - 1, SFX_GLUE_WORDS(SFX_GLUE) kGlueEnd };

#ifdef SFXWORDS_PACKED
// The module keeps every word and text of both languages as one LZMA blob
// (made at build time by sfx/tools/PackTexts), about 2 KiB smaller than
// the plain strings. It is unpacked before wWinMain into static storage, so
// even the out-of-memory box has its words.
#define SFX_ONE(...) +1
constexpr unsigned kTexts = 0 SFX_TEXTS(SFX_ONE);
#undef SFX_ONE
static_assert(kGlueEnd + kTexts == packed::kStrings, "PackedTexts.h is not made from these tables");

char gBlob[packed::kSize];
unsigned short gProbs[ProbsFor(packed::kLc, packed::kLp)];
struct Unpacker {
  Unpacker() {
    Unpack(packed::kData, sizeof packed::kData, packed::kLc, packed::kLp, packed::kPb, gBlob, sizeof gBlob, gProbs);
  }
} gUnpacker;

// English first, then Chinese, each in the tables' order.
const char* Pick(unsigned index, Language language) {
  return Nth(gBlob, (language == Language::Chinese ? packed::kStrings : 0) + index);
}
#else
#define SFX_ZH(name, zh, en) zh "\0"
#define SFX_EN(name, zh, en) en "\0"
const char kChinese[] = SFX_PROBLEM_WORDS(SFX_ZH) SFX_RULE_WORDS(SFX_ZH) SFX_GLUE_WORDS(SFX_ZH);
const char kEnglish[] = SFX_PROBLEM_WORDS(SFX_EN) SFX_RULE_WORDS(SFX_EN) SFX_GLUE_WORDS(SFX_EN);

const char* Pick(unsigned index, Language language) {
  return Nth(language == Language::Chinese ? kChinese : kEnglish, index);
}
#endif

bool IsChinese(const char* locale) {
  return locale[0] == 'z' && locale[1] == 'h' && (locale[2] == '\0' || std::strchr("_.@-", locale[2]));
}

}  // namespace

const char* Nth(const char* blob, unsigned index) {
  while (index--) blob += std::strlen(blob) + 1;
  return blob;
}

Language LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* v : {lcAll, lcMessages, lang})
    if (v && *v) return IsChinese(v) ? Language::Chinese : Language::English;
  return Language::English;
}

Language LanguageOfEnvironment() {
  return LanguageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

const char* Word(Problem problem, Language language) { return Pick(static_cast<unsigned>(problem), language); }

const char* Word(NameRule rule, Language language) {
  return Pick(kRuleBase + static_cast<unsigned>(rule), language);
}

#ifdef SFXWORDS_PACKED
const char* Text(unsigned id, Language language) { return Pick(kGlueEnd + id, language); }
#endif

std::string Describe(const sfxcore::Result& r, Language language) {
  std::string s = Word(r.problem, language);
  if (r.rule != NameRule::None) {
    s += Pick(kOpen, language);
    s += Word(r.rule, language);
    s += Pick(kClose, language);
  }
  if (!r.detail.empty()) {
    s += Pick(kColon, language);
    s += r.detail;
  }
  if (!r.detail2.empty()) {
    s += Pick(kAnd, language);
    s += r.detail2;
  }
  return s;
}

}  // namespace sfxwords
