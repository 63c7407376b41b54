#pragma once
// What a helper program (7zz, osslsigncode, openssl) said, made fit for one
// line of tarvelo-cli's messages.
#include <string>

namespace tarvelo::pipeline {

// A helper's whole message on one line: every line that says something,
// trimmed, joined by "; " (a line ending in ':' runs on into the next);
// `fallback` when there is none.
std::string WholeMessage(const std::string& text, const std::string& fallback);

}  // namespace tarvelo::pipeline
