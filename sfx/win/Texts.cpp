#include "Texts.h"

#include "Carried.h"
#include "Unpack.h"
#include "WinUtil.h"
#include "Words.h"

namespace sfx::text {
namespace {

using sfxwords::Language;

Language gLanguage;  // English until Unpack picks

Language Chosen() { return gLanguage; }

// `language`'s strings from the installer's resource, unpacked and checked,
// kept for the whole run; null where the installer does not carry them.
const char* Carried(Language language) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(sfxwords::carried::kName),
                              MAKEINTRESOURCEW(sfxwords::carried::kType));
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const auto* bytes = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
  sfxwords::carried::Part part;
  if (!bytes || !sfxwords::carried::Find(bytes, SizeofResource(nullptr, found), sfxwords::InfoOf(language).langId,
                                         &part))
    return nullptr;
  // Without the memory the run goes on in English, rather than ending in the out-of-memory box.
  HANDLE heap = GetProcessHeap();
  auto* raw = static_cast<char*>(HeapAlloc(heap, 0, part.unpackedSize));
  auto* probs = static_cast<unsigned short*>(
      HeapAlloc(heap, 0, sfxwords::ProbsFor(part.lc, part.lp) * sizeof(unsigned short)));
  const bool whole = raw && probs &&
                     sfxwords::Unpack(part.data, part.dataSize, part.lc, part.lp, part.pb, raw, part.unpackedSize,
                                      probs) &&
                     sfxwords::carried::HoldsTable(raw, part.unpackedSize, part.offset);
  if (probs) HeapFree(heap, 0, probs);
  if (whole) return raw + part.offset;
  if (raw) HeapFree(heap, 0, raw);
  return nullptr;
}

}  // namespace

void Unpack() {
  // A blob that does not unpack leaves empty texts; the build has checked that it unpacks.
  sfxwords::UnpackTexts();
  Language wanted = sfxwords::LanguageOfLangId(GetUserDefaultUILanguage());
  if (!(sfxwords::kBuiltIn & sfxwords::Bit(wanted))) {
    const char* strings = Carried(wanted);
    if (strings)
      sfxwords::UseCarried(wanted, strings);
    else
      wanted = Language::English;
  }
  gLanguage = wanted;
}

const char* ScriptFonts() { return sfxwords::Text(kUiFonts, Chosen()); }

std::wstring Get(Id id) { return Widen(sfxwords::Text(id, Chosen())); }

std::wstring Or(const std::string& fromBlock, Id builtIn) {
  return fromBlock.empty() ? Get(builtIn) : Widen(fromBlock);
}

std::wstring Describe(const sfxcore::Result& result) { return Widen(sfxwords::Describe(result, Chosen())); }

std::wstring Describe(sfxcore::Problem problem, const std::wstring& detail) {
  return Describe(sfxcore::Result(problem, Narrow(detail)));
}

void DescribeInto(sfxcore::Problem problem, wchar_t* buffer, int size) {
  int n = MultiByteToWideChar(CP_UTF8, 0, sfxwords::Word(problem, Chosen()), -1, buffer, size);
  if (n <= 0) buffer[0] = L'\0';
}

}  // namespace sfx::text
