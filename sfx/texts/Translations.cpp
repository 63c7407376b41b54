#include "Translations.h"

#include "Blob.h"
#include "languages/ChineseTraditional.h"
#include "languages/Dutch.h"
#include "languages/French.h"
#include "languages/German.h"
#include "languages/Italian.h"
#include "languages/Japanese.h"
#include "languages/Korean.h"
#include "languages/Polish.h"
#include "languages/Portuguese.h"
#include "languages/Russian.h"
#include "languages/Spanish.h"
#include "languages/Turkish.h"

namespace sfxwords {
namespace {

using tables::Entry;

#define SFX_ENGLISH_ENTRY(name, zh, en) {#name, en},
#define SFX_CHINESE_ENTRY(name, zh, en) {#name, zh},
constexpr Entry kEnglish[] = {SFX_ALL_STRINGS(SFX_ENGLISH_ENTRY)};
constexpr Entry kChinese[] = {SFX_ALL_STRINGS(SFX_CHINESE_ENTRY)};
#undef SFX_ENGLISH_ENTRY
#undef SFX_CHINESE_ENTRY

constexpr bool SameName(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// The first entry whose name is not the one Blob.h has there; blob::kStrings
// when the table follows Blob.h entry for entry.
template <std::size_t N>
constexpr unsigned FirstOutOfOrder(const Entry (&table)[N]) {
  for (unsigned i = 0; i < N && i < blob::kStrings; ++i)
    if (!SameName(table[i].name, kEnglish[i].name)) return i;
  return N == blob::kStrings ? blob::kStrings : (N < blob::kStrings ? N : blob::kStrings + 1);
}

// Each table lists Blob.h's strings in its order; a failure names the
// first entry out of place (a string added to TextsTable.h or WordsTable.h
// goes into every file of languages/ at the same place).
#define SFX_CHECK_TABLE(table) \
  static_assert(FirstOutOfOrder(tables::table) == blob::kStrings, "languages/: " #table " is out of Blob.h's order")
SFX_CHECK_TABLE(kChineseTraditional);
SFX_CHECK_TABLE(kJapanese);
SFX_CHECK_TABLE(kKorean);
SFX_CHECK_TABLE(kGerman);
SFX_CHECK_TABLE(kFrench);
SFX_CHECK_TABLE(kSpanish);
SFX_CHECK_TABLE(kPortuguese);
SFX_CHECK_TABLE(kRussian);
SFX_CHECK_TABLE(kItalian);
SFX_CHECK_TABLE(kPolish);
SFX_CHECK_TABLE(kTurkish);
SFX_CHECK_TABLE(kDutch);
#undef SFX_CHECK_TABLE

// In the order of Language.
constexpr const Entry* kTables[] = {kEnglish,          kChinese,         tables::kChineseTraditional,
                                    tables::kJapanese, tables::kKorean,  tables::kGerman,
                                    tables::kFrench,   tables::kSpanish, tables::kPortuguese,
                                    tables::kRussian,  tables::kItalian, tables::kPolish,
                                    tables::kTurkish,  tables::kDutch};
static_assert(sizeof kTables / sizeof kTables[0] == kLanguageCount);

}  // namespace

const char* TableText(Language language, unsigned index) {
  return kTables[static_cast<unsigned>(language)][index].text;
}

}  // namespace sfxwords
