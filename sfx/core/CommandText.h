#pragma once
// What the installer's switches and the programs' command lines share, for
// UTF-8 and for Windows' wide strings alike: ASCII case, and quoting as the
// C runtime (CommandLineToArgvW) splits a command line.
#include <cstddef>
#include <string>
#include <string_view>

namespace sfxcore {

template <class Char>
Char LowerAscii(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

// Appends `value`; with `escapes` its quotes become \" (the backslashes
// before them doubled, `run` of them already written). Returns how many
// backslashes it ends with: doubled, they stay backslashes before a closing
// quote.
template <class Char>
std::size_t AppendEscaped(std::basic_string<Char>& out, std::basic_string_view<Char> value, bool escapes,
                          std::size_t run = 0) {
  for (Char c : value) {
    if (c == '\\') {
      ++run;
    } else {
      if (c == '"' && escapes) out.append(run + 1, Char('\\'));
      run = 0;
    }
    out += c;
  }
  return run;
}

}  // namespace sfxcore
