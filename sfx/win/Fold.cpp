// Case folding of names for the clash check, in the module: Windows' own.
#include "WindowsAndSfxCore.h"

namespace sfxcore {

// Names compare as Windows compares them: its own upper-case table (the
// file system's casing rules, not a language's), so the module carries none.
std::u16string FoldName(std::string_view name) {
  std::u16string w = Utf8ToUtf16(name), up(w.size(), u'\0');
  if (!w.empty() && LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, reinterpret_cast<const wchar_t*>(w.data()),
                                 static_cast<int>(w.size()), reinterpret_cast<wchar_t*>(up.data()),
                                 static_cast<int>(up.size())) == static_cast<int>(w.size()))
    return up;
  return w;
}

}  // namespace sfxcore
