#pragma once
// The module's built-in texts: one table, a Chinese and an English entry per
// text (UTF-8), shown in Simplified Chinese where the user's UI language is
// Chinese and in English otherwise. A text given in the block always wins.
#include <string>

#include "WindowsAndSfxCore.h"
#include "TextsTable.h"

namespace sfx::text {

inline constexpr const wchar_t kDefaultTitle[] = L"Tarvelo";

#define SFX_TEXT_ID(name, zh, en) name,
enum Id : unsigned { SFX_TEXTS(SFX_TEXT_ID) kCount };
#undef SFX_TEXT_ID

// Unpacks the built-in texts: the module's first step, before anything may
// need one (until then each is empty).
void Unpack();
// True where the user's UI language is Chinese (any variety).
bool Chinese();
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
