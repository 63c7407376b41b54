#pragma once
// Every word and text as one blob, in the one order the native tools' plain
// strings, the module's packed blob (PackTexts.cpp) and the lookups
// (Words.cpp) share. Like the tables, free of Windows headers: the packer is
// a host program.
#include "TextsTable.h"
#include "WordsTable.h"

// The core's words, the pieces a sentence is joined with, the module's texts.
#define SFX_ALL_STRINGS(X) SFX_PROBLEM_WORDS(X) SFX_RULE_WORDS(X) SFX_GLUE_WORDS(X) SFX_TEXTS(X)

// The module's built-in language, English: each string ends in a NUL.
#define SFX_BLOB_EN(name, zh, en) en "\0"
#define SFX_TEXTS_BLOB SFX_ALL_STRINGS(SFX_BLOB_EN)

namespace sfxwords::blob {

// Where each table starts within a language's strings, and how many it has.
#define SFX_BLOB_ONE(...) +1
inline constexpr unsigned kRules = 0 SFX_PROBLEM_WORDS(SFX_BLOB_ONE);
inline constexpr unsigned kGlue = kRules SFX_RULE_WORDS(SFX_BLOB_ONE);
inline constexpr unsigned kTexts = kGlue SFX_GLUE_WORDS(SFX_BLOB_ONE);
inline constexpr unsigned kStrings = kTexts SFX_TEXTS(SFX_BLOB_ONE);
#undef SFX_BLOB_ONE

}  // namespace sfxwords::blob
