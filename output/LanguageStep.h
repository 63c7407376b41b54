#pragma once
// The language step: the languages an installer speaks beyond the module's own (English):
// added to the module's bytes as one resource
// (sfx/texts/Carried.h) before the assembly writes them, so the installer
// stays module + block + archive with nothing between.
#include <stdexcept>
#include <string>
#include <string_view>

#include "Languages.h"

namespace tarvelo {

class LanguagesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "all" or nothing: all fourteen; else tags separated by commas ("de, fr,
// zh-Hant"; case does not matter). English is always in. Throws
// LanguagesError naming the unknown tag and the known ones.
sfxwords::LanguageSet ParseLanguages(std::string_view list);

// The tags ParseLanguages knows, for help texts and messages: "en, zh-Hans, ...".
std::string KnownLanguageTags();

// `module` (a whole program) with the texts of `languages` it does not build
// in as resource RCDATA 1, language neutral, in place of any there; the rest
// of the program is kept. The module unchanged where the set adds nothing.
// Throws LanguagesError where the module is not a program the resource
// editor can lay out again (a damaged payload).
std::string ModuleWithLanguages(std::string module, sfxwords::LanguageSet languages);

}  // namespace tarvelo
