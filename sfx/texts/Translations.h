#pragma once
// Every language's strings as plain UTF-8, in Blob.h's order: the native
// tools' lookups and the builder, which packs the languages it adds to an
// installer (Carried.h), read them here. The module carries none of this.
#include "Languages.h"

namespace sfxwords {

// The `index`th string of Blob.h's order (below blob::kStrings) in `language`.
const char* TableText(Language language, unsigned index);

}  // namespace sfxwords
