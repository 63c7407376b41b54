#include "Win32Io.h"

#include <winternl.h>

#include <cstring>

#include "WinUtil.h"

namespace sfx {

Win32Input::~Win32Input() { Close(); }

void Win32Input::Close() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

bool Win32Input::Open(const std::wstring& path) {
  file_ = ::CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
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

constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);  // STATUS_OBJECT_NAME_COLLISION
constexpr NTSTATUS kLink = static_cast<NTSTATUS>(0xC000050B);           // STATUS_REPARSE_POINT_ENCOUNTERED

// What a held folder may be asked for: its listing, new files and folders
// in it, and its own attributes and times.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY |
                                      FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
// Without FILE_SHARE_DELETE: nobody renames or removes a held folder.
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool Failed(NTSTATUS s) {
  if (s >= 0) return false;
  SetLastError(RtlNtStatusToDosError(s));
  return true;
}

// One name relative to a folder's handle (or an absolute \??\ name); the
// text must outlive it.
struct At {
  UNICODE_STRING name;
  OBJECT_ATTRIBUTES attributes;

  At(HANDLE folder, std::wstring& text) {
    name.Buffer = text.data();
    name.Length = name.MaximumLength = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, folder, nullptr);
  }
  // FILE_OPEN_REPARSE_POINT in `options`: a link is opened itself, never followed.
  NTSTATUS Open(ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options, HANDLE* out) {
    IO_STATUS_BLOCK io;
    return NtCreateFile(out, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                        disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  }
};

// What `h` is, read from the handle itself, so nothing can be swapped
// between the open and the check.
ULONG Attributes(HANDLE h) {
  IO_STATUS_BLOCK io;
  FILE_BASIC_INFORMATION held = {};
  NtQueryInformationFile(h, &io, &held, sizeof held, FileBasicInformation);
  return held.FileAttributes;
}

// Times and the applied attribute bits in one call; a zero field is left as it is.
bool Apply(HANDLE h, const sfxcore::ItemInfo& info) {
  FILE_BASIC_INFORMATION b = {};
  if (info.hasCTime) b.CreationTime.QuadPart = static_cast<LONGLONG>(info.ctime);
  if (info.hasATime) b.LastAccessTime.QuadPart = static_cast<LONGLONG>(info.atime);
  if (info.hasMTime) b.LastWriteTime.QuadPart = static_cast<LONGLONG>(info.mtime);
  if (info.hasAttributes) b.FileAttributes = info.attributes & sfxcore::kAppliedAttributes;
  IO_STATUS_BLOCK io;
  return !Failed(NtSetInformationFile(h, &io, &b, sizeof b, FileBasicInformation));
}

// Written under its own name, or, when a file is to be replaced, under a new
// name beside it that takes the old one's place when finished: a rename
// replaces the name itself, so a link (even one wine does not show as a
// reparse point) or a hard link elsewhere keeps its content. The rename is
// relative to the folder's handle (one of its own: the walk moves on; wine
// renames by a bare name only with one).
class Win32OutputFile final : public sfxcore::OutputFile {
 public:
  Win32OutputFile(HANDLE h, HANDLE folder, std::wstring replaces)
      : file_(h), folder_(folder), replaces_(static_cast<std::wstring&&>(replaces)) {}
  ~Win32OutputFile() override {
    // Never finished: whatever was written is incomplete.
    Abandon();
    if (folder_) CloseHandle(folder_);
  }
  bool Write(const void* data, std::size_t size) override { return Put(nullptr, data, size); }
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
    return Put(&offset, data, size);
  }
  bool Finish(const sfxcore::ItemInfo& info) override {
    if (folder_) {
      // The name was one already, so it fits a file system's longest.
      struct {
        FILE_RENAME_INFORMATION info;
        wchar_t rest[MAX_PATH];
      } rename = {};
      rename.info.ReplaceIfExists = TRUE;
      rename.info.RootDirectory = folder_;
      rename.info.FileNameLength = static_cast<ULONG>(replaces_.size() * sizeof(wchar_t));
      IO_STATUS_BLOCK io;
      bool renamed = replaces_.size() <= MAX_PATH;
      if (renamed) {
        std::memcpy(rename.info.FileName, replaces_.data(), rename.info.FileNameLength);
        renamed = !Failed(NtSetInformationFile(file_, &io, &rename, sizeof rename, FileRenameInformation));
      }
      if (!renamed) {
        Abandon();
        return false;
      }
    }
    bool ok = Apply(file_, info);
    ok = CloseHandle(file_) && ok;
    file_ = nullptr;
    return ok;
  }
  void Abandon() override {
    if (!file_) return;
    FILE_DISPOSITION_INFORMATION gone = {TRUE};
    IO_STATUS_BLOCK io;
    NtSetInformationFile(file_, &io, &gone, sizeof gone, FileDispositionInformation);
    CloseHandle(file_);
    file_ = nullptr;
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

  HANDLE file_, folder_;
  std::wstring replaces_;
};

struct Locked {
  CRITICAL_SECTION* lock;
  explicit Locked(CRITICAL_SECTION* l) : lock(l) { EnterCriticalSection(lock); }
  ~Locked() { LeaveCriticalSection(lock); }
};

}  // namespace

Win32Output::Win32Output() { InitializeCriticalSection(&lock_); }

Win32Output::~Win32Output() {
  while (depth_) CloseHandle(stack_[--depth_].folder);
  delete[] stack_;
  DeleteCriticalSection(&lock_);
}

DWORD Win32Output::Open(const std::wstring& root, bool followLink) {
  std::wstring name = LongPath(root);
  // Wine's handles show a Unix symbolic link as what it points to; asked by
  // its full name, wine shows the link. The name can only add a refusal.
  const DWORD named = GetFileAttributesW(name.c_str());
  name[1] = L'?';  // \\?\ becomes \??\, the same name for the native call
  At at(nullptr, name);
  const ULONG noFollow = followLink ? 0 : FILE_OPEN_REPARSE_POINT;
  HANDLE h;
  if (Failed(at.Open(kFolderAccess, kFolderShare, FILE_OPEN, FILE_DIRECTORY_FILE | noFollow, &h))) return GetLastError();
  stack_[depth_++] = {h, 0};
  if (noFollow && ((Attributes(h) | (named == INVALID_FILE_ATTRIBUTES ? 0 : named)) & FILE_ATTRIBUTE_REPARSE_POINT))
    return ERROR_CANT_ACCESS_FILE;
  return 0;
}

DWORD Win32Output::Probe() {
  std::wstring name = L"~tvl-probe.tmp";
  HANDLE h;
  NTSTATUS s = At(stack_[0].folder, name).Open(DELETE, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, &h);
  if (s == kNameCollision) return 0;  // another run's probe at this moment: nothing learnt, go on
  if (Failed(s)) return GetLastError();
  CloseHandle(h);
  return 0;
}

std::string Win32Output::LinkMet() {
  Locked held(&lock_);
  return link_;
}

HANDLE Win32Output::Enter(std::string_view path, bool create) {
  // The held folders this path shares are kept, the others closed.
  std::size_t same = 0;
  while (same < held_.size() && same < path.size() && held_[same] == path[same]) ++same;
  for (std::size_t end; depth_ > 1; CloseHandle(stack_[--depth_].folder)) {
    end = stack_[depth_ - 1].end;
    if (end <= same && (end == path.size() || path[end] == '/')) break;
  }
  std::size_t start = depth_ > 1 ? stack_[depth_ - 1].end + 1 : 0;
  held_ = path;
  while (start < path.size()) {
    if (depth_ > sfxcore::kMaxLevels) return nullptr;  // the core refuses deeper names first
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::wstring part = Widen(path.substr(start, end - start));
    At at(stack_[depth_ - 1].folder, part);
    HANDLE h;
    NTSTATUS s = at.Open(kFolderAccess, kFolderShare, create ? FILE_OPEN_IF : FILE_OPEN,
                         FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, &h);
    if (s >= 0 && (Attributes(h) & FILE_ATTRIBUTE_REPARSE_POINT)) {
      CloseHandle(h);
      s = kLink;
      if (link_.empty()) link_ = path.substr(0, end);
    }
    if (Failed(s)) return nullptr;
    stack_[depth_++] = {h, end};
    start = end + 1;
  }
  return stack_[depth_ - 1].folder;
}

bool Win32Output::MakeDirectory(const std::string& path) {
  Locked held(&lock_);
  return Enter(path, true) != nullptr;
}

std::unique_ptr<sfxcore::OutputFile> Win32Output::CreateFile(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::wstring name = Widen(std::string_view(path).substr(slash + 1));
  Locked held(&lock_);
  HANDLE folder = Enter(std::string_view(path).substr(0, slash == std::string::npos ? 0 : slash), false);
  if (!folder) return nullptr;
  const ACCESS_MASK access = GENERIC_WRITE | DELETE;
  const ULONG options = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT;
  At at(folder, name);
  HANDLE h = nullptr, copy = nullptr;
  NTSTATUS s = at.Open(access, 0, FILE_CREATE, options, &h);
  if (s == kNameCollision) {
    // Replaced, never written through. A read-only, hidden or system file
    // would refuse to be replaced: its attributes go first. A folder there
    // is no file to open.
    HANDLE old;
    s = at.Open(FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                FILE_OPEN, options, &old);
    if (s >= 0) {
      if (Attributes(old) & FILE_ATTRIBUTE_REPARSE_POINT) {
        s = kLink;
        if (link_.empty()) link_ = path;
      } else {
        FILE_BASIC_INFORMATION plain = {};
        plain.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        IO_STATUS_BLOCK io;
        NtSetInformationFile(old, &io, &plain, sizeof plain, FileBasicInformation);
      }
      CloseHandle(old);
    }
    // The folder opened once more for the file's own use: an empty name
    // relative to a handle is that handle's folder.
    std::wstring self, fresh = name + L".tarvelo-new";
    if (s >= 0) s = At(folder, self).Open(kFolderAccess, kFolderShare, FILE_OPEN, FILE_DIRECTORY_FILE, &copy);
    if (s >= 0) {
      s = At(folder, fresh).Open(access, 0, FILE_CREATE, options, &h);
      if (s < 0) CloseHandle(copy);
    }
  }
  if (Failed(s)) return nullptr;
  return std::unique_ptr<sfxcore::OutputFile>(new Win32OutputFile(h, copy, static_cast<std::wstring&&>(name)));
}

bool Win32Output::FinishDirectory(const std::string& path, const sfxcore::ItemInfo& info) {
  Locked held(&lock_);
  HANDLE folder = Enter(path, false);
  return folder && Apply(folder, info);
}

}  // namespace sfx
