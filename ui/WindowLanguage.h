#pragma once
// The window's language: Chinese, its own, unless the locale asks for
// another language, which gets English (the one translation shipped).
#include <cstddef>
#include <span>

namespace tarvelo::ui {

enum class WindowLanguage { Chinese, English };

// The first of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and LANG that
// is set and not empty decides (pass null for an unset one): "zh", "zh_CN",
// "zh_TW.UTF-8", "zh@..." and C/POSIX (no language asked for) are Chinese,
// any other language English; none set is Chinese. The locale need not exist
// on the machine.
WindowLanguage WindowLanguageFromLocale(const char* language, const char* lcAll, const char* lcMessages,
                                        const char* lang);
// The same from this process's environment.
WindowLanguage WindowLanguageOfEnvironment();

// The English translation (lrelease's .qm), built into the program.
std::span<const unsigned char> EnglishTranslation();

}  // namespace tarvelo::ui
