#pragma once
// tarvelo-cli's words for its steps, and the language it speaks: English, or
// Chinese when the locale asks for it (LC_ALL, LC_MESSAGES, LANG, as
// tarvelo-unsfx decides). The window keeps its own texts.

namespace tarvelo::pipeline {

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

}  // namespace tarvelo::pipeline
