#pragma once
// What the command's two files share: its words are matched without case, and
// not part of the engine's interface.
#include <string>

namespace tarvelo::rsrc {

inline std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}


}  // namespace tarvelo::rsrc
