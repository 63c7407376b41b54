#pragma once
// The builder's side of Carried.h: the resource for a set of languages.
#include <string>

#include "Languages.h"

namespace sfxwords::carried {

// The resource's bytes for the languages of `languages` the module does not
// build in, packed together; empty where that leaves none. Empty as well
// where the packer fails (the caller reports it).
std::string Build(LanguageSet languages);

// The languages a resource made by Build holds, read back (for checks).
LanguageSet LanguagesIn(const std::string& resource);

}  // namespace sfxwords::carried
