#include "Texts.h"

#include "WinUtil.h"
#include "Words.h"

namespace sfx::text {
namespace {

sfxwords::Language Language() { return Chinese() ? sfxwords::Language::Chinese : sfxwords::Language::English; }

}  // namespace

bool Chinese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE; }

// A blob that does not unpack leaves empty texts; the build has checked that it unpacks.
void Unpack() { sfxwords::UnpackTexts(); }

std::wstring Get(Id id) { return Widen(sfxwords::Text(id, Language())); }

std::wstring Or(const std::string& fromBlock, Id builtIn) {
  return fromBlock.empty() ? Get(builtIn) : Widen(fromBlock);
}

std::wstring Describe(const sfxcore::Result& result) { return Widen(sfxwords::Describe(result, Language())); }

std::wstring Describe(sfxcore::Problem problem, const std::wstring& detail) {
  return Describe(sfxcore::Result(problem, Narrow(detail)));
}

void DescribeInto(sfxcore::Problem problem, wchar_t* buffer, int size) {
  int n = MultiByteToWideChar(CP_UTF8, 0, sfxwords::Word(problem, Language()), -1, buffer, size);
  if (n <= 0) buffer[0] = L'\0';
}

}  // namespace sfx::text
