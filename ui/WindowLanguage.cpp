#include "ui/WindowLanguage.h"

#include <cstdlib>
#include <string>

namespace tarvelo::ui {
namespace {

bool AsksForChinese(const std::string& locale) {
  if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0 || locale.rfind("C@", 0) == 0) return true;
  return locale.size() >= 2 && locale.compare(0, 2, "zh") == 0 &&
         (locale.size() == 2 || std::string("_.@-").find(locale[2]) != std::string::npos);
}

}  // namespace

WindowLanguage WindowLanguageFromLocale(const char* language, const char* lcAll, const char* lcMessages,
                                        const char* lang) {
  // LANGUAGE is a list, "en_GB:en:zh_CN"; its first entry is the wish.
  std::string first;
  if (language) {
    const std::string list = language;
    first = list.substr(0, list.find(':'));
  }
  if (!first.empty()) return AsksForChinese(first) ? WindowLanguage::Chinese : WindowLanguage::English;
  for (const char* v : {lcAll, lcMessages, lang})
    if (v && *v) return AsksForChinese(v) ? WindowLanguage::Chinese : WindowLanguage::English;
  return WindowLanguage::Chinese;
}

WindowLanguage WindowLanguageOfEnvironment() {
  return WindowLanguageFromLocale(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                  std::getenv("LANG"));
}

}  // namespace tarvelo::ui
