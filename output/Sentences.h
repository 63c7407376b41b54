#pragma once
// The words of the build request's problems and steps, in either language:
// the window speaks its own language, tarvelo-cli the locale's. System
// errors are told in our own sentences, never by strerror's English.
#include <initializer_list>
#include <string>
#include <string_view>

#include "sfx/texts/Words.h"

namespace tarvelo {

using Language = sfxwords::Language;

// `english` or `chinese` (UTF-8) as `language` asks, with %1, %2... replaced
// by `args` in order.
std::string Say(Language language, std::string_view english, std::string_view chinese,
                std::initializer_list<std::string> args = {});

// What errno `err` means, as one clause: strerror's words in English, our own
// sentence in Chinese (a number for a code we have no sentence for).
std::string SystemWords(Language language, int err);

// "a folder", "a FIFO"... for a file type (st_mode & S_IFMT), in `language`.
std::string FileTypeWords(Language language, unsigned type);

}  // namespace tarvelo
