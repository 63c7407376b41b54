#pragma once
// RunProgram lines and shortcut arguments, expanded so that no value (%T,
// %NAME%) changes where the line splits into arguments or what cmd runs.
#include <cstddef>
#include <string>
#include <string_view>

#include "SfxCore.h"

namespace sfxcore {

// Who reads the arguments: a program by the C runtime's rules
// (CommandLineToArgvW: backslashes before a quote escape it), cmd running a
// .bat or .cmd script, or cmd itself (its /c or /k command).
enum class Reader { Program, Script, Cmd };

// By the program's name: .bat and .cmd are scripts; cmd and cmd.exe are cmd.
Reader ReaderOf(std::string_view program);

// Splits a RunProgram entry before expansion, so a value's blanks never move
// the split: the first token (quoted or not) is the program, without quotes.
void SplitCommand(std::string_view entry, std::string* program, std::string* arguments);

// True when cmd would read something in `text` as syntax even inside quotes.
bool CmdExpands(std::string_view text);

// Expands %NAME% and %T in `arguments` (as ExpandValue does). A value that
// stands outside quotes and holds a blank, a quote or one of &|<>^() is
// inserted quoted; inside quotes its own quotes are escaped; backslashes
// that would end up before a quote are doubled (not for scripts, which cmd
// reads without escapes). For Reader::Cmd with a value in it, a command
// after /c or /k that starts with a quote gets /s and an outer pair of
// quotes, so cmd's quote stripping cannot change it. Returns false, with the value in *refused,
// when cmd reads the line and a value holds ", % or !.
bool ExpandArguments(std::string_view arguments, Reader reader, EnvLookup env, void* envContext,
                     const std::string& installDir, std::string* out, std::string* refused);

// One expansion step: when value[i] starts %NAME% (defined) or %T (with
// `installDir`), puts the value in *expanded and returns the length it
// replaces; otherwise 0.
std::size_t ExpandAt(std::string_view value, std::size_t i, EnvLookup env, void* envContext,
                     const std::string* installDir, std::string* expanded);

}  // namespace sfxcore
