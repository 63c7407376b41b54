#pragma once
// Words for the extraction core's results, in Simplified Chinese and in
// English (UTF-8). The module and the native front ends (tarvelo-unsfx, the
// builder's installer check) share them; each picks its language.
#include <string>

#include "SfxCore.h"

namespace sfxwords {

enum class Language { English, Chinese };

// The language of messages as gettext finds it: the first non-empty of
// LC_ALL, LC_MESSAGES and LANG (pass null for an unset variable). "zh",
// "zh_CN.UTF-8", "zh_TW", "zh@..." are Chinese; anything else, or nothing, is
// English. The locale need not exist on the machine.
Language LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);
// The same from this process's environment.
Language LanguageOfEnvironment();

const char* Word(sfxcore::Problem problem, Language language);
const char* Word(sfxcore::NameRule rule, Language language);

// The module's own texts (TextsTable.h) by id.
const char* Text(unsigned id, Language language);

#ifdef SFXWORDS_PACKED
// The module's words and texts are one LZMA blob (PackedTexts.h, made by the
// build), unpacked by this call before anything looks one up; until then
// every lookup finds an empty string. False, with empty strings, where the
// blob does not unpack.
bool UnpackTexts();
#endif

// The whole sentence: what happened, the rule a name broke, and the details.
std::string Describe(const sfxcore::Result& result, Language language);

// The `index`th of the texts in `blob`, which holds them one after another,
// each ending in a NUL: a table without a pointer per entry.
const char* Nth(const char* blob, unsigned index);

}  // namespace sfxwords
