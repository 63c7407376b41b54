#pragma once
// Words for the extraction core's results and the module's texts (UTF-8).
// The module and the native front ends (tarvelo-unsfx, the builder's
// installer check) share them; each picks its language (Languages.h). The
// native build has all fourteen languages; the module's packed build has
// English, and the one language the installer carries for its user once
// UseCarried has it.
#include <string>

#include "Languages.h"
#include "SfxCore.h"

namespace sfxwords {

// The language of messages as gettext finds it: the first non-empty of
// LC_ALL, LC_MESSAGES and LANG (pass null for an unset variable), then
// LanguageOfTag: "zh_CN.UTF-8" is Simplified Chinese, "zh_TW" Traditional,
// "de_AT@euro" German, "C" or nothing English. The locale need not exist
// on the machine.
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
// The strings of a language the installer carries (Carried.h), unpacked and
// checked by the caller, who keeps them: from now on `language` is looked up
// there. A language neither built in nor given here is English.
void UseCarried(Language language, const char* strings);
#endif

// The whole sentence: what happened, the rule a name broke, and the details.
std::string Describe(const sfxcore::Result& result, Language language);

// The `index`th of the texts in `blob`, which holds them one after another,
// each ending in a NUL: a table without a pointer per entry.
const char* Nth(const char* blob, unsigned index);

}  // namespace sfxwords
