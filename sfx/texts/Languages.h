#pragma once
// The fourteen languages of the module's texts and how a user's language
// tag finds one of them: the module (from Windows' UI language), the native
// tools (from the locale) and the builder (--languages) share this. Free of
// Windows headers: the texts packer is a host program.
#include <cstdint>
#include <string_view>

namespace sfxwords {

// English is built into the module; the others come as data the builder
// adds to each installer (Carried.h).
enum class Language : unsigned char {
  English,
  Chinese,  // Simplified
  ChineseTraditional,
  Japanese,
  Korean,
  German,
  French,
  Spanish,
  Portuguese,  // Brazilian, for every Portuguese locale until a second one exists
  Russian,
  Italian,
  Polish,
  Turkish,
  Dutch,
  Count
};
inline constexpr unsigned kLanguageCount = static_cast<unsigned>(Language::Count);

struct LanguageInfo {
  char tag[8];           // as --languages takes it; held in place, not pointed at (no relocation in the module)
  std::uint16_t langId;  // Windows' LANGID of the language's main locale: its key in the installer
};
// In the enum's order.
inline constexpr LanguageInfo kLanguages[] = {
    {"en", 0x0409},    {"zh-Hans", 0x0804}, {"zh-Hant", 0x0404}, {"ja", 0x0411}, {"ko", 0x0412},
    {"de", 0x0407},    {"fr", 0x040C},      {"es", 0x0C0A},      {"pt-BR", 0x0416},
    {"ru", 0x0419},    {"it", 0x0410},      {"pl", 0x0415},      {"tr", 0x041F}, {"nl", 0x0413},
};
static_assert(sizeof kLanguages / sizeof kLanguages[0] == kLanguageCount);

constexpr const LanguageInfo& InfoOf(Language l) { return kLanguages[static_cast<unsigned>(l)]; }

// A set of languages, one bit each (bit n: Language n).
using LanguageSet = std::uint32_t;
constexpr LanguageSet Bit(Language l) { return LanguageSet{1} << static_cast<unsigned>(l); }
inline constexpr LanguageSet kAllLanguages = (LanguageSet{1} << kLanguageCount) - 1;
// What every module has without data from the builder.
inline constexpr LanguageSet kBuiltIn = Bit(Language::English);

constexpr bool IsChinese(Language l) { return l == Language::Chinese || l == Language::ChineseTraditional; }

// The language for a tag as Windows falls back: the exact language (with
// its region or script: zh-TW, zh-HK, zh-MO and zh-Hant are Traditional,
// other Chinese Simplified; pt-PT and pt-BR both Portuguese), then the
// neutral language (de-AT is German), then English. Takes BCP 47 tags
// ("zh-Hant-TW") and POSIX locales ("zh_TW.UTF-8", "de_AT@euro") alike,
// in any case; a language outside `available` is English.
Language LanguageOfTag(std::string_view tag, LanguageSet available = kAllLanguages);

// The same for a Windows LANGID (the module asks GetUserDefaultUILanguage):
// its primary language, and for Chinese its sublanguage (Taiwan, Hong Kong,
// Macao and the Traditional neutral are Traditional, the rest Simplified).
Language LanguageOfLangId(std::uint16_t langId, LanguageSet available = kAllLanguages);

// The language --languages names by its tag ("pt-BR", "zh-hant"; case does
// not matter). False where no language has that tag.
bool LanguageNamed(std::string_view tag, Language* language);

}  // namespace sfxwords
