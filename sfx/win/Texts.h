#pragma once
// The module's texts in the user's UI language: English built in, the
// other languages from the resource the builder adds to an installer
// (sfx/texts/Carried.h), chosen with Windows' fallback
// (sfx/texts/Languages.h); English where the installer lacks the language.
// A text given in the block always wins.
#include <string>

#include "WindowsAndSfxCore.h"
#include "TextsTable.h"

namespace sfx::text {

inline constexpr const wchar_t kDefaultTitle[] = L"Tarvelo";

#define SFX_TEXT_ID(name, zh, en) name,
enum Id : unsigned { SFX_TEXTS(SFX_TEXT_ID) kCount };
#undef SFX_TEXT_ID

// Unpacks the built-in texts and picks the user's language, unpacking its
// texts from the installer where they come from there: the module's first
// step, before anything may need one (until then each is empty).
void Unpack();
// The faces of the system's UI fonts the chosen language's script wants, the
// best first, UTF-8, split by commas (the language's kUiFonts); empty where
// the message font serves.
const char* ScriptFonts();
// A built-in text in the user's language.
std::wstring Get(Id id);
// The block's text when it gives one, else the built-in one.
std::wstring Or(const std::string& fromBlock, Id builtIn);
// What the core reported, as a sentence in the user's language.
std::wstring Describe(const sfxcore::Result& result);
// The core's words for `problem`, then `detail` (a path the module holds).
std::wstring Describe(sfxcore::Problem problem, const std::wstring& detail);
// The core's words for `problem` into `buffer` without allocating (out of memory).
void DescribeInto(sfxcore::Problem problem, wchar_t* buffer, int size);

}  // namespace sfx::text
