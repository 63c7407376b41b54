#pragma once
// tarvelo-cli's words for scripts: English, or Chinese when the locale asks
// for it (LC_ALL, LC_MESSAGES, LANG, as tarvelo-unsfx decides). The window
// keeps its own Chinese texts.
#include <string>

namespace tarvelo::cli {

enum class Say {
  Packing,  // followed by the folder
  Writing,  // the installer is being written
  PuttingIcon,
  PuttingVersion,
  Signing,
  Count
};

// The language as tarvelo-unsfx picks it, decided once per run.
bool SpeakChinese();
// The word in that language, UTF-8.
const char* Word(Say what);
const char* Word(Say what, bool chinese);

// A helper's whole message on one line: every line that says something,
// trimmed, joined by "; " (a line ending in ':' runs on into the next);
// `fallback` when there is none.
std::string WholeMessage(const std::string& text, const std::string& fallback);

}  // namespace tarvelo::cli
