#pragma once
// Where a walk down an absolute Windows path starts. A folder the user did
// not name is reached from its volume's root one part at a time, each part
// opened relative to the one before without following a link, so a link
// anywhere on the way is met, not followed. For char and wchar_t alike.
#include <cstddef>
#include <string>
#include <string_view>

namespace sfxcore {

// The root of `path` in the native form the walk opens it by ("\??\C:\",
// "\??\UNC\server\share\"), and in *rest the offset where the parts below
// it begin. Takes "C:\...", "\\server\share\..." and their "\\?\" forms;
// empty for anything else (relative, "\x" on the current drive, a server
// without a share), which the walk refuses.
template <class Char>
std::basic_string<Char> WalkRoot(std::basic_string_view<Char> path, std::size_t* rest) {
  std::basic_string<Char> root;
  auto is = [&](std::size_t i, char c) { return i < path.size() && path[i] == Char(c); };
  auto sep = [&](std::size_t i) { return is(i, '\\') || is(i, '/'); };
  auto letter = [&](std::size_t i) {
    return i < path.size() && ((path[i] >= 'A' && path[i] <= 'Z') || (path[i] >= 'a' && path[i] <= 'z'));
  };
  std::size_t at = 0;
  bool unc = false;
  if (sep(0) && sep(1) && is(2, '?') && sep(3)) {
    at = 4;
    unc = path.size() >= 8 && (path[4] | 0x20) == 'u' && (path[5] | 0x20) == 'n' && (path[6] | 0x20) == 'c' && sep(7);
    if (unc) at = 8;
  } else if (sep(0) && sep(1)) {
    at = 2;
    unc = true;
  }
  std::size_t end;
  if (unc) {
    // server, then share: both non-empty
    std::size_t server = at;
    while (at < path.size() && !sep(at)) ++at;
    if (at == server || !sep(at)) return root;
    std::size_t share = ++at;
    while (at < path.size() && !sep(at)) ++at;
    if (at == share) return root;
    for (const char* c = "\\??\\UNC\\"; *c; ++c) root += Char(*c);
    root.append(path.substr(server, at - server));
    end = at;
  } else {
    if (!letter(at) || !is(at + 1, ':') || !sep(at + 2)) return root;
    for (const char* c = "\\??\\"; *c; ++c) root += Char(*c);
    root.append(path.substr(at, 2));
    end = at + 2;
  }
  root += Char('\\');
  for (Char& c : root)
    if (c == '/') c = '\\';
  *rest = end < path.size() ? end + 1 : end;
  return root;
}

}  // namespace sfxcore
