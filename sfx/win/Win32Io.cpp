#include "Win32Io.h"

#include "WinUtil.h"

namespace sfx {

Win32Input::~Win32Input() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool Win32Input::Open(const std::wstring& path) {
  file_ = ::CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  return file_ != INVALID_HANDLE_VALUE;
}

std::uint64_t Win32Input::Size() {
  LARGE_INTEGER size;
  return GetFileSizeEx(file_, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

bool Win32Input::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) {
  // Positional reads through OVERLAPPED offsets: the core's two decoding
  // threads read through this one handle at once.
  *got = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    OVERLAPPED ov = {};
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD n = 0;
    if (!ReadFile(file_, out, chunk, &n, &ov)) return GetLastError() == ERROR_HANDLE_EOF;
    if (n == 0) break;
    *got += n;
    out += n;
    offset += n;
    size -= n;
  }
  return true;
}

namespace {

FILETIME ToFileTime(std::uint64_t t) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return ft;
}

bool ApplyTimes(HANDLE h, const sfxcore::ItemInfo& info) {
  if (!info.hasCTime && !info.hasATime && !info.hasMTime) return true;
  FILETIME c = ToFileTime(info.ctime), a = ToFileTime(info.atime), m = ToFileTime(info.mtime);
  return SetFileTime(h, info.hasCTime ? &c : nullptr, info.hasATime ? &a : nullptr, info.hasMTime ? &m : nullptr);
}

// Written under its own name, or, when a file is to be replaced, under a new
// name beside it that takes the old one's place when finished: a rename
// replaces the name itself, so a link (even one wine does not show as a
// reparse point) or a hard link elsewhere keeps its content.
class Win32OutputFile final : public sfxcore::OutputFile {
 public:
  Win32OutputFile(HANDLE h, std::wstring path, std::wstring replaces)
      : file_(h), path_(static_cast<std::wstring&&>(path)), replaces_(static_cast<std::wstring&&>(replaces)) {}
  ~Win32OutputFile() override {
    // Never finished: whatever was written is incomplete.
    if (file_ != INVALID_HANDLE_VALUE) Abandon();
  }
  bool Write(const void* data, std::size_t size) override { return Put(nullptr, data, size); }
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
    return Put(&offset, data, size);
  }
  bool Finish(const sfxcore::ItemInfo& info) override {
    bool ok = ApplyTimes(file_, info);
    ok = CloseHandle(file_) && ok;
    file_ = INVALID_HANDLE_VALUE;
    const std::wstring* finished = &path_;
    if (!replaces_.empty()) {
      if (!MoveFileExW(path_.c_str(), replaces_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(path_.c_str());
        return false;
      }
      finished = &replaces_;
    }
    DWORD bits = info.hasAttributes ? (info.attributes & sfxcore::kAppliedAttributes) : 0;
    if (bits) ok = SetFileAttributesW(finished->c_str(), bits) && ok;
    return ok;
  }
  void Abandon() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    DeleteFileW(path_.c_str());
  }

 private:
  // At the file position, or with `offset` at *offset through OVERLAPPED
  // offsets (positional: two threads fill one file). One loop for both.
  bool Put(std::uint64_t* offset, const void* data, std::size_t size) {
    auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
      OVERLAPPED ov = {};
      if (offset) {
        ov.Offset = static_cast<DWORD>(*offset);
        ov.OffsetHigh = static_cast<DWORD>(*offset >> 32);
      }
      DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
      DWORD n = 0;
      if (!WriteFile(file_, p, chunk, &n, offset ? &ov : nullptr) || n == 0) return false;
      p += n;
      if (offset) *offset += n;
      size -= n;
    }
    return true;
  }

  HANDLE file_;
  std::wstring path_, replaces_;
};

}  // namespace

Win32Output::Win32Output(const std::wstring& root) : root_(LongPath(root)) { InitializeCriticalSection(&lock_); }
Win32Output::~Win32Output() { DeleteCriticalSection(&lock_); }

std::wstring Win32Output::PathOf(const std::string& relative) const {
  std::wstring path = root_;
  if (!relative.empty()) {
    std::wstring rest = Widen(relative);
    for (wchar_t& c : rest)
      if (c == L'/') c = L'\\';
    path += L'\\';
    path += rest;
  }
  return path;
}

namespace {

// Enters one folder under the target, making it when missing; a link there
// (any reparse point) is refused, never followed.
bool EnterFolder(const wchar_t* path, bool* isLink) {
  DWORD a = GetFileAttributesW(path);
  if (a == INVALID_FILE_ATTRIBUTES) {
    if (!CreateDirectoryW(path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    a = GetFileAttributesW(path);
    if (a == INVALID_FILE_ATTRIBUTES) return false;
  }
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
    *isLink = true;
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return false;
  }
  if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_DIRECTORY);
    return false;
  }
  return true;
}

}  // namespace

namespace {
struct Locked {
  CRITICAL_SECTION* lock;
  explicit Locked(CRITICAL_SECTION* l) : lock(l) { EnterCriticalSection(lock); }
  ~Locked() { LeaveCriticalSection(lock); }
};
}  // namespace

std::string Win32Output::LinkMet() {
  Locked held(&lock_);
  return link_;
}

bool Win32Output::MakeDirectory(const std::string& path) {
  std::wstring full = PathOf(path);
  Locked held(&lock_);
  std::size_t parent = sfxcore::ChildTable::kRoot, pos = root_.size();
  while (pos < full.size()) {
    std::size_t end = full.find(L'\\', pos + 1);
    if (end == std::wstring::npos) end = full.size();
    auto found = known_.Insert(parent, std::u16string_view(reinterpret_cast<const char16_t*>(full.data()) + pos + 1,
                                                           end - pos - 1));
    if (found.second) {
      wchar_t saved = full[end];
      full[end] = L'\0';
      bool isLink = false;
      bool ok = EnterFolder(full.c_str(), &isLink);
      full[end] = saved;
      if (!ok) {
        known_ = sfxcore::ChildTable();  // the failed name stays unchecked
        if (isLink && link_.empty()) {
          link_ = Narrow(std::wstring_view(full).substr(root_.size() + 1, end - root_.size() - 1));
          for (char& c : link_)
            if (c == '\\') c = '/';
        }
        return false;
      }
    }
    parent = found.first;
    pos = end;
  }
  return true;
}

std::unique_ptr<sfxcore::OutputFile> Win32Output::CreateFile(const std::string& path) {
  std::wstring full = PathOf(path);
  DWORD a = GetFileAttributesW(full.c_str());
  if (a != INVALID_FILE_ATTRIBUTES) {
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
      Locked held(&lock_);
      if (link_.empty()) link_ = path;
      SetLastError(ERROR_CANT_ACCESS_FILE);
      return nullptr;
    }
    if (a & FILE_ATTRIBUTE_DIRECTORY) {
      SetLastError(ERROR_DIRECTORY);
      return nullptr;
    }
    // A read-only, hidden or system file would refuse to be replaced.
    if (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
      SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::wstring replaces;
  if (a != INVALID_FILE_ATTRIBUTES) {
    replaces = full;
    full += L".tarvelo-new";
  }
  HANDLE h = ::CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::unique_ptr<sfxcore::OutputFile>(
      new Win32OutputFile(h, static_cast<std::wstring&&>(full), static_cast<std::wstring&&>(replaces)));
}

bool Win32Output::FinishDirectory(const std::string& path, const sfxcore::ItemInfo& info) {
  std::wstring full = PathOf(path);
  DWORD a = GetFileAttributesW(full.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  bool ok = true;
  if (info.hasCTime || info.hasATime || info.hasMTime) {
    HANDLE h = ::CreateFileW(full.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ok = ApplyTimes(h, info);
    CloseHandle(h);
  }
  DWORD bits = info.hasAttributes ? (info.attributes & sfxcore::kAppliedAttributes) : 0;
  if (bits) ok = SetFileAttributesW(full.c_str(), bits | FILE_ATTRIBUTE_DIRECTORY) && ok;
  return ok;
}

}  // namespace sfx

namespace sfxcore {

// Names compare as Windows compares them: its own upper-case table (the
// file system's casing rules, not a language's), so the module carries none.
std::u16string FoldName(std::string_view name) {
  std::u16string w = Utf8ToUtf16(name), up(w.size(), u'\0');
  if (!w.empty() && LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, reinterpret_cast<const wchar_t*>(w.data()),
                                 static_cast<int>(w.size()), reinterpret_cast<wchar_t*>(up.data()),
                                 static_cast<int>(up.size())) == static_cast<int>(w.size()))
    return up;
  return w;
}

}  // namespace sfxcore
