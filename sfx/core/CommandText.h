#pragma once
// What the installer's switches and the programs' command lines share, for
// UTF-8 and for Windows' wide strings alike: ASCII case, quoting as the C
// runtime (CommandLineToArgvW) splits a command line, and lines written in
// the order they read.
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

// The line's own words are ASCII, whatever the width of the line.
template <class Char>
void AppendAscii(std::basic_string<Char>& line, const char* text) {
  while (*text) line += static_cast<Char>(*text++);
}

// Writes a command line into `line` in the order it reads, so that a call
// reads like the line it makes: Text() for the line's own words, Quoted()
// for a path (a Windows path holds no quote), Arguments() for an entry's
// arguments, already expanded, after one blank when there are any.
template <class Char>
class LineBuilder {
 public:
  explicit LineBuilder(std::basic_string<Char>& line) : line_(line) {}
  LineBuilder& Text(const char* ascii) {
    AppendAscii(line_, ascii);
    return *this;
  }
  LineBuilder& Quoted(const std::basic_string<Char>& path) {
    line_ += Char('"');
    line_ += path;
    line_ += Char('"');
    return *this;
  }
  LineBuilder& Arguments(const std::basic_string<Char>& arguments) {
    if (!arguments.empty()) {
      AppendAscii(line_, " ");
      line_ += arguments;
    }
    return *this;
  }

 private:
  std::basic_string<Char>& line_;
};

}  // namespace sfxcore
