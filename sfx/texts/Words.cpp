#include "Words.h"

#include <cstdlib>
#include <cstring>

#include "Blob.h"
#ifdef SFXWORDS_PACKED
#include "PackedTexts.h"
#include "Unpack.h"
#else
#include "Translations.h"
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

// The glue's places within its table.
#define SFX_GLUE(name, zh, en) k##name,
enum Glue : unsigned { SFX_GLUE_WORDS(SFX_GLUE) };

#ifdef SFXWORDS_PACKED
// The module unpacks the blob into static storage (UnpackTexts) rather than
// carrying the plain strings: about 1.3 KiB less, and nothing to allocate, so
// even the out-of-memory box has its words.
static_assert(packed::kSize == sizeof(SFX_TEXTS_BLOB) - 1, "PackedTexts.h is not made from these tables");
char gBlob[packed::kSize];
Language gCarriedLanguage = Language::English;
const char* gCarried = nullptr;

const char* Pick(unsigned index, Language language) {
  return Nth(gCarried && language == gCarriedLanguage ? gCarried : gBlob, index);
}
#else
const char* Pick(unsigned index, Language language) { return TableText(language, index); }
#endif

}  // namespace

#ifdef SFXWORDS_PACKED
bool UnpackTexts() {
  static unsigned short probs[ProbsFor(packed::kLc, packed::kLp)];
  return Unpack(packed::kData, sizeof packed::kData, packed::kLc, packed::kLp, packed::kPb, gBlob, sizeof gBlob,
                probs);
}

void UseCarried(Language language, const char* strings) {
  gCarriedLanguage = language;
  gCarried = strings;
}
#endif

const char* Nth(const char* blob, unsigned index) {
  while (index--) blob += std::strlen(blob) + 1;
  return blob;
}

Language LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* v : {lcAll, lcMessages, lang})
    if (v && *v) return LanguageOfTag(v);
  return Language::English;
}

Language LanguageOfEnvironment() {
  return LanguageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

const char* Word(Problem problem, Language language) { return Pick(static_cast<unsigned>(problem), language); }

const char* Word(NameRule rule, Language language) {
  return Pick(blob::kRules + static_cast<unsigned>(rule), language);
}

const char* Text(unsigned id, Language language) { return Pick(blob::kTexts + id, language); }

std::string Describe(const sfxcore::Result& r, Language language) {
  std::string s = Word(r.problem, language);
  if (r.rule != NameRule::None) {
    s += Pick(blob::kGlue + kOpen, language);
    s += Word(r.rule, language);
    s += Pick(blob::kGlue + kClose, language);
  }
  if (!r.detail.empty()) {
    s += Pick(blob::kGlue + kColon, language);
    s += r.detail;
  }
  if (!r.detail2.empty()) {
    s += Pick(blob::kGlue + kAnd, language);
    s += r.detail2;
  }
  return s;
}

}  // namespace sfxwords
