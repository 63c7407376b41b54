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
// .bat or .cmd script, or cmd itself (its /c, /k or /r command).
enum class Reader { Program, Script, Cmd };

// By the program's name: .bat and .cmd are scripts; cmd and cmd.exe are cmd.
Reader ReaderOf(std::string_view program);

// Splits a RunProgram entry before expansion, so a value's blanks never move
// the split: the first token (quoted or not) is the program, without quotes.
void SplitCommand(std::string_view entry, std::string* program, std::string* arguments);

// True when cmd cannot carry `text` even inside quotes: it holds ", % or !
// (which cmd reads as syntax there too), or a control character (a line
// break ends the command).
bool CmdRefuses(std::string_view text);

// One character as a program that reads its arguments in the ANSI code page
// gets it: `ansi` is the first byte of `wide` converted with best fit
// allowed. True when a character beyond ASCII became an ASCII one that is not
// known harmless (a letter, a digit, . _ - :, or the ? that stands for what
// the code page lacks): a best-fit quote, backslash, blank, % or separator
// would split the line differently for that program.
bool BestFitSplits(char16_t wide, char ansi);

// True when a value's ANSI image splits (BestFitSplits for any of its
// characters). The module asks Windows for the conversion.
using AnsiCheck = bool (*)(const std::string& value);

// Expands %NAME% and %T in `arguments` (as ExpandValue does). A value that
// stands outside quotes is inserted quoted unless every character is
// harmless to the reader (ASCII letters and digits, \ . _ - :, and / where
// cmd does not read the line; an empty value is quoted so it stays an
// argument); inside quotes its own quotes are escaped;
// backslashes that end up before a quote are doubled (not for scripts, which
// cmd reads without escapes). A quote that would open right where a span
// closed next to a value continues that span, so no argument holds "" (the
// entry's own "" between two words of its own is left as written).
// For Reader::Cmd with a value in it, a command after /c, /k or /r that
// starts with a quote gets /s and an outer pair of quotes, so cmd's quote
// stripping cannot change it. Returns false, with the value in *refused, when
// cmd reads the line and CmdRefuses the value, or when
// `ansiSplits` (when given) finds it does.
bool ExpandArguments(std::string_view arguments, Reader reader, EnvLookup env, void* envContext,
                     const std::string& installDir, AnsiCheck ansiSplits, std::string* out, std::string* refused);

// One expansion step: when value[i] starts %NAME% (defined) or %T (with
// `installDir`), puts the value in *expanded and returns the length it
// replaces; otherwise 0.
std::size_t ExpandAt(std::string_view value, std::size_t i, EnvLookup env, void* envContext,
                     const std::string* installDir, std::string* expanded);

// The lines the module starts programs with (wchar_t there, char in the
// tests). Only paths and expanded arguments come in; each path goes in
// quotes as it is.

// A program (.exe, .com):
//   "<program>" <arguments>
template <class Char>
std::basic_string<Char> ProgramLine(const std::basic_string<Char>& program, const std::basic_string<Char>& arguments);

// A .bat or .cmd script, which only cmd runs: /d skips the AutoRun commands
// of the registry; with /s and the outer pair of quotes cmd strips exactly
// that pair and runs the rest as written.
//   "<cmd.exe>" /d /s /c ""<script>" <arguments>"
template <class Char>
std::basic_string<Char> ScriptLine(const std::basic_string<Char>& cmd, const std::basic_string<Char>& script,
                                   const std::basic_string<Char>& arguments);

// The installer deleting itself once it has ended (ping waits about two
// seconds; /v:off leaves ! plain). Both programs by their full paths, so
// cmd looks nothing up in its current folder or along PATH:
//   "<cmd.exe>" /d /q /v:off /s /c ""<ping.exe>" -n 3 127.0.0.1 >nul & del /f /q "<file>""
// Empty when cmd would read a path as syntax: % expands even inside quotes,
// and a quote would end them.
template <class Char>
std::basic_string<Char> SelfDeleteLine(const std::basic_string<Char>& cmd, const std::basic_string<Char>& ping,
                                       const std::basic_string<Char>& file);

}  // namespace sfxcore
