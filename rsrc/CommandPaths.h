#pragma once
// What the command's two files share: its words are matched without case, and
// a path's folder; not part of the engine's interface.
#include <string>

namespace tarvelo::rsrc {

inline std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

inline std::string Folder(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace tarvelo::rsrc
