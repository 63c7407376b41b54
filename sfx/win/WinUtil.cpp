#include "WinUtil.h"

#include <ntsecapi.h>

#include "WindowsAndSfxCore.h"

namespace sfx {

std::wstring Widen(std::string_view utf8) {
  std::u16string w = sfxcore::Utf8ToUtf16(utf8);
  return std::wstring(reinterpret_cast<const wchar_t*>(w.data()), w.size());
}

std::string Narrow(std::wstring_view wide) {
  return sfxcore::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

bool LookupEnvironment(void*, const std::string& name, std::string* value) {
  std::wstring wname = Widen(name);
  if (wname.empty()) return false;
  std::wstring buffer(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
      value->clear();
      return true;
    }
    if (n < buffer.size()) {
      buffer.resize(n);
      *value = Narrow(buffer);
      return true;
    }
    buffer.resize(n);
  }
}

std::wstring Expand(const std::string& value, const std::wstring* installDir) {
  std::string dir;
  if (installDir) dir = Narrow(*installDir);
  return Widen(sfxcore::ExpandValue(value, LookupEnvironment, nullptr, installDir ? &dir : nullptr));
}

std::wstring ModulePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::wstring();
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    if (buffer.size() >= 32768) return std::wstring();
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring ParentOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::wstring();
  return path.substr(0, slash);
}

bool IsAbsolutePath(std::wstring_view p) {
  if (p.size() >= 3 && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/')) return true;
  return !p.empty() && (p[0] == L'\\' || p[0] == L'/');
}

std::wstring FullPath(const std::wstring& path, const std::wstring& base) {
  std::wstring joined;
  // "D:folder" is relative to drive D's own current folder, which Windows
  // keeps: joined to `base` it would become a name with a colon in it.
  bool driveRelative = path.size() >= 2 && path[1] == L':';
  if (!IsAbsolutePath(path) && !driveRelative) {
    joined = base;
    if (!joined.empty() && joined.back() != L'\\') joined += L'\\';
  }
  joined += path;
  DWORD need = GetFullPathNameW(joined.c_str(), 0, nullptr, nullptr);
  if (need == 0) return joined;
  std::wstring out(need, L'\0');
  DWORD n = GetFullPathNameW(joined.c_str(), need, out.data(), nullptr);
  if (n == 0 || n >= need) return joined;
  out.resize(n);
  // Keep "C:\" as it is, drop any other trailing separator.
  while (out.size() > 3 && out.back() == L'\\') out.pop_back();
  return out;
}

std::wstring LongPath(const std::wstring& full) {
  if (StartsWith(full, L"\\\\?\\")) return full;
  std::wstring out = L"\\\\?\\";
  if (StartsWith(full, L"\\\\")) {
    out += L"UNC";
    out.append(full, 1);  // "\\server\share" becomes "\\?\UNC\server\share"
  } else {
    out += full;
  }
  return out;
}

static bool IsFolder(const wchar_t* path) {
  DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeFolderTree(const std::wstring& full) {
  std::wstring path = LongPath(full);
  if (IsFolder(path.c_str())) return true;
  // Components start after the \\?\X:\ or \\?\UNC\server\share\ head.
  size_t start = 4;
  if (path.compare(4, 4, L"UNC\\") == 0) {
    start = path.find(L'\\', 8);
    start = start == std::wstring::npos ? path.size() : path.find(L'\\', start + 1);
    if (start == std::wstring::npos) return IsFolder(path.c_str());
  } else {
    start = path.find(L'\\', 4);
    if (start == std::wstring::npos) return false;
  }
  // Each parent in turn, cut off in place at its separator.
  for (size_t pos = start + 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != L'\\') continue;
    wchar_t saved = path[pos];
    path[pos] = L'\0';
    bool ok = CreateDirectoryW(path.c_str(), nullptr);
    DWORD e = ok ? 0 : GetLastError();
    if (e && (e != ERROR_ALREADY_EXISTS || !IsFolder(path.c_str()))) {
      SetLastError(e == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : e);
      return false;
    }
    path[pos] = saved;
  }
  return true;
}

void AppendSystemMessage(std::wstring* out, DWORD error) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (!text) return;
  while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L' ')) --n;
  out->append(text, n);
  LocalFree(text);
}

std::wstring WithSystemMessage(std::wstring text, DWORD error) {
  text += L'\n';
  AppendSystemMessage(&text, error);
  return text;
}

std::wstring SystemFolder() {
  wchar_t buffer[MAX_PATH];
  UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  return n && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring(L"C:\\Windows\\System32");
}

std::wstring SystemFile(const wchar_t* name) {
  std::wstring path = SystemFolder();
  path += L'\\';
  path += name;
  return path;
}

std::wstring LowerExtension(const std::wstring& path) {
  size_t dot = path.find_last_of(L".\\/");
  if (dot == std::wstring::npos || path[dot] != L'.') return std::wstring();
  std::wstring ext = path.substr(dot);
  // Windows' own table, in place: the same on every system, whatever the user's language.
  LCMapStringW(LOCALE_INVARIANT, LCMAP_LOWERCASE, ext.c_str(), static_cast<int>(ext.size()), ext.data(),
               static_cast<int>(ext.size()));
  return ext;
}

bool AppendRandomHex(std::wstring* out, int bytes) {
  unsigned char random[16];
  if (bytes > 16 || !RtlGenRandom(random, bytes)) return false;
  for (int i = 0; i < bytes; ++i) {
    *out += L"0123456789abcdef"[random[i] >> 4];
    *out += L"0123456789abcdef"[random[i] & 15];
  }
  return true;
}

}  // namespace sfx
