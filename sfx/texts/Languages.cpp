#include "Languages.h"

namespace sfxwords {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal apart from case, `b` ending at its NUL or at a '-'.
bool SameSubtag(std::string_view a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i)
    if (b[i] == '\0' || b[i] == '-' || Lower(a[i]) != Lower(b[i])) return false;
  return b[i] == '\0' || b[i] == '-';
}

}  // namespace

Language LanguageOfTag(std::string_view tag, LanguageSet available) {
  // The subtags up to a POSIX code set (".UTF-8") or modifier ("@euro").
  std::string_view subtags[4];
  unsigned count = 0;
  for (std::size_t start = 0, i = 0; count < 4; ++i) {
    const char c = i < tag.size() ? tag[i] : '.';
    if (c != '-' && c != '_' && c != '.' && c != '@') continue;
    subtags[count++] = tag.substr(start, i - start);
    if (c == '.' || c == '@') break;
    start = i + 1;
  }
  unsigned found = 0;  // English
  for (unsigned i = 0; i < kLanguageCount; ++i) {
    if (SameSubtag(subtags[0], kLanguages[i].tag)) {
      found = i;
      break;
    }
  }
  Language language = static_cast<Language>(found);
  if (language == Language::Chinese) {
    // The script decides where it is given (zh-Hans-HK is Simplified), else the region.
    for (unsigned i = 1; i < count; ++i) {
      if (SameSubtag(subtags[i], "hans")) break;
      if (SameSubtag(subtags[i], "hant") || SameSubtag(subtags[i], "tw") || SameSubtag(subtags[i], "hk") ||
          SameSubtag(subtags[i], "mo")) {
        language = Language::ChineseTraditional;
        break;
      }
    }
  }
  return available & Bit(language) ? language : Language::English;
}

Language LanguageOfLangId(std::uint16_t langId, LanguageSet available) {
  const auto primary = [](std::uint16_t id) { return id & 0x3ff; };
  unsigned found = 0;  // English
  for (unsigned i = 0; i < kLanguageCount; ++i) {
    if (primary(kLanguages[i].langId) == primary(langId)) {
      found = i;  // the first: Simplified before Traditional
      break;
    }
  }
  Language language = static_cast<Language>(found);
  const unsigned sublanguage = langId >> 10;
  // SUBLANG_CHINESE_TRADITIONAL (Taiwan), _HONGKONG, _MACAU and zh-Hant's 0x1f.
  if (language == Language::Chinese &&
      (sublanguage == 0x01 || sublanguage == 0x03 || sublanguage == 0x05 || sublanguage == 0x1f))
    language = Language::ChineseTraditional;
  return available & Bit(language) ? language : Language::English;
}

bool LanguageNamed(std::string_view tag, Language* language) {
  for (unsigned i = 0; i < kLanguageCount; ++i) {
    const char* name = kLanguages[i].tag;
    std::size_t n = 0;
    while (name[n] && n < tag.size() && Lower(name[n]) == Lower(tag[n])) ++n;
    if (name[n] == '\0' && n == tag.size()) {
      *language = static_cast<Language>(i);
      return true;
    }
  }
  return false;
}

}  // namespace sfxwords
