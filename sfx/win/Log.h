#pragma once
// The run's own record for administrators: when the environment variable
// TARVELO_LOG names a file, each line is appended to it (UTF-8), silent or
// not: every error the run met, each program it started and what that
// returned, and the exit code. Nothing is written without it.
#include <string>

namespace sfx {

void LogLine(const std::wstring& text);
// `text` followed by a number (an exit code).
void LogLine(const wchar_t* text, unsigned long number);

}  // namespace sfx
