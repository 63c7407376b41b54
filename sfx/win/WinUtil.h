#pragma once
// Small helpers shared by the module's Windows parts: text conversion,
// paths, the environment and system error texts.
#include <windows.h>

#include <string>
#include <string_view>

namespace sfx {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
inline bool StartsWith(std::wstring_view s, std::wstring_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// %NAME% lookup for the core's ExpandValue: the process environment.
bool LookupEnvironment(void* context, const std::string& name, std::string* value);
// Expands a value of the block: %NAME% from the environment, then %T as
// `installDir` when given.
std::wstring Expand(const std::string& value, const std::wstring* installDir);

std::wstring ModulePath();
// The folder part of a path, without the trailing separator.
std::wstring ParentOf(const std::wstring& path);
// "C:\x", "\\server\share", "\\?\..." and "\x" (root of the current drive).
bool IsAbsolutePath(std::wstring_view path);
// Makes `path` absolute (relative to `base` when it is relative), with '\'
// separators, no "." or ".." parts and no trailing separator.
std::wstring FullPath(const std::wstring& path, const std::wstring& base);
// The \\?\ form of an absolute path, so that long paths work.
std::wstring LongPath(const std::wstring& full);
// Creates a folder and its missing parents.
bool MakeFolderTree(const std::wstring& full);

// Appends the system's text for an error code, without its trailing line break.
void AppendSystemMessage(std::wstring* text, DWORD error);
// `text`, a line break and the system's text for `error`: how a failed call is reported.
std::wstring WithSystemMessage(std::wstring text, DWORD error);
std::wstring SystemFolder();
// A file in the system folder.
std::wstring SystemFile(const wchar_t* name);
std::wstring LowerExtension(const std::wstring& path);
// Appends `bytes` bytes from the system's cryptographic generator as hex digits. False when it failed.
bool AppendRandomHex(std::wstring* out, int bytes);

}  // namespace sfx
