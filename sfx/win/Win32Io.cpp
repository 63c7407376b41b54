#include "Win32Io.h"

#include <cstring>

#include "Folders.h"
#include "NtFiles.h"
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

using nt::At;
using nt::Attributes;
using nt::Failed;
using nt::kFolderAccess;
using nt::kFolderShare;

// A name beside the file being replaced, new for every run and every try
// ("~tvl-" and 16 hex digits), for the new file and for the old one moved aside.
bool RandomName(std::wstring* name) {
  *name = L"~tvl-";
  return AppendRandomHex(name, 8);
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
  // `old`: the file replaced, held (with DELETE) when it is read-only.
  Win32OutputFile(HANDLE h, HANDLE folder, std::wstring replaces, HANDLE old)
      : file_(h), folder_(folder), old_(old), replaces_(static_cast<std::wstring&&>(replaces)) {}
  ~Win32OutputFile() override {
    // Never finished: whatever was written is incomplete.
    Abandon();
    if (folder_) CloseHandle(folder_);
    if (old_) CloseHandle(old_);
  }
  bool Write(const void* data, std::size_t size) override { return Put(nullptr, data, size); }
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
    return Put(&offset, data, size);
  }
  bool Finish(const sfxcore::ItemInfo& info) override {
    if (folder_) {
      // A scanner opens each new file as it closes: sharing and access errors
      // are retried for about two seconds, then the run fails as it would.
      NTSTATUS s;
      for (int attempt = 0; (s = Replace()) == nt::kSharingViolation || s == nt::kAccessDenied; ++attempt) {
        if (attempt == 10) break;
        Sleep(200);
      }
      if (Failed(s)) {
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

  // The new file takes the old one's name. Where Windows can, the name is
  // replaced whatever the old file's read-only bit (POSIX rename: an open
  // handle does not stop it). Elsewhere a read-only old file is first moved
  // aside under a new name, which then goes as a name (Delete): the bit is
  // the file's, not the name's, and another name may still lead to it.
  NTSTATUS Replace() {
    NTSTATUS s = RenameTo(file_, replaces_, nt::kRenameReplace | nt::kRenamePosix | nt::kRenameIgnoreReadOnly);
    if (s >= 0) return s;
    if (!old_) return RenameTo(file_, replaces_, 0);
    std::wstring aside;
    if (!RandomName(&aside)) return static_cast<NTSTATUS>(0xC0000001);  // STATUS_UNSUCCESSFUL
    s = RenameTo(old_, aside, 0);
    if (s < 0) return s;
    s = RenameTo(file_, replaces_, 0);
    if (s < 0) {
      RenameTo(old_, replaces_, 0);
      return s;
    }
    nt::Delete(old_);
    return s;
  }

  // Renames `h` to `name` in the file's folder. `flags`: the
  // FILE_RENAME_INFORMATION_EX ones (Windows 10 1809 and later), or 0 for the
  // plain rename, which replaces an existing file.
  NTSTATUS RenameTo(HANDLE h, const std::wstring& name, ULONG flags) {
    struct {
      FILE_RENAME_INFORMATION info;
      wchar_t rest[MAX_PATH];
    } rename = {};
    // The name was one already, so it fits a file system's longest.
    if (name.size() > MAX_PATH) return static_cast<NTSTATUS>(0xC0000106);  // STATUS_NAME_TOO_LONG
    // FILE_RENAME_INFORMATION_EX has its flags where ReplaceIfExists is.
    if (flags) std::memcpy(&rename.info, &flags, sizeof flags);
    else rename.info.ReplaceIfExists = TRUE;
    rename.info.RootDirectory = folder_;
    rename.info.FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::memcpy(rename.info.FileName, name.data(), rename.info.FileNameLength);
    IO_STATUS_BLOCK io;
    const auto kind = flags ? static_cast<FILE_INFORMATION_CLASS>(nt::kFileRenameInformationEx) : FileRenameInformation;
    return NtSetInformationFile(h, &io, &rename, sizeof rename, kind);
  }

  HANDLE file_, folder_, old_;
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
  Close();
  delete[] stack_;
  DeleteCriticalSection(&lock_);
}

DWORD Win32Output::OpenChosen(const std::wstring& root) {
  if (!MakeFolderTree(root)) return GetLastError();
  std::wstring name = LongPath(root);
  name[1] = L'?';  // \\?\ becomes \??\, the same name for the native call
  HANDLE h;
  if (Failed(At(nullptr, name).Open(kFolderAccess, kFolderShare, FILE_OPEN, FILE_DIRECTORY_FILE, &h)))
    return GetLastError();
  stack_[depth_++] = {h, 0};
  return 0;
}

DWORD Win32Output::OpenWalked(const std::wstring& root, std::wstring* link) {
  HANDLE h;
  DWORD error = WalkToFolder(root, true, kFolderAccess, kFolderShare, &h, link);
  if (!error) stack_[depth_++] = {h, 0};
  return error;
}

void Win32Output::Adopt(HANDLE root) { stack_[depth_++] = {root, 0}; }

void Win32Output::LetGoBelowRoot() {
  Locked held(&lock_);
  while (depth_ > 1) CloseHandle(stack_[--depth_].folder);
  held_.clear();
}

void Win32Output::Close() {
  while (depth_) CloseHandle(stack_[--depth_].folder);
  held_.clear();
}

DWORD Win32Output::Probe() {
  std::wstring name = L"~tvl-probe.tmp";
  HANDLE h;
  NTSTATUS s = At(stack_[0].folder, name).Open(DELETE, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, &h);
  if (s == nt::kNameCollision) return 0;  // another run's probe at this moment: nothing learnt, go on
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
      s = nt::kLink;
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
  HANDLE old = nullptr;
  if (s == nt::kNameCollision) {
    // Replaced, never written through; the old file's attributes are left as
    // they are (another name may share them). A folder there is no file to open.
    s = at.Open(FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | DELETE, nt::kShareAll, FILE_OPEN, options, &old);
    // In use without delete sharing: looked at only; the rename says at the end whether it may go.
    if (s == nt::kSharingViolation) s = at.Open(FILE_READ_ATTRIBUTES, nt::kShareAll, FILE_OPEN, options, &old);
    if (s >= 0) {
      const ULONG attributes = Attributes(old);
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        s = nt::kLink;
        if (link_.empty()) link_ = path;
      }
      if (s < 0 || !(attributes & FILE_ATTRIBUTE_READONLY)) {
        CloseHandle(old);
        old = nullptr;
      }
    }
    // The folder opened once more for the file's own use: an empty name
    // relative to a handle is that handle's folder.
    std::wstring self;
    if (s >= 0) s = At(folder, self).Open(kFolderAccess, kFolderShare, FILE_OPEN, FILE_DIRECTORY_FILE, &copy);
    // A new name each run and each try, so neither a killed run's leftover
    // nor a neighbour's file of that name can stop the update.
    for (int attempt = 0; s >= 0 && attempt < 8; ++attempt) {
      std::wstring fresh;
      if (!RandomName(&fresh)) {
        s = static_cast<NTSTATUS>(0xC0000001);  // STATUS_UNSUCCESSFUL
        break;
      }
      s = At(folder, fresh).Open(access, 0, FILE_CREATE, options, &h);
      if (s != nt::kNameCollision) break;
    }
    if (s < 0 && copy) CloseHandle(copy);
  }
  if (Failed(s)) {
    if (old) CloseHandle(old);
    return nullptr;
  }
  return std::unique_ptr<sfxcore::OutputFile>(
      new Win32OutputFile(h, copy, static_cast<std::wstring&&>(name), old));
}

bool Win32Output::FinishDirectory(const std::string& path, const sfxcore::ItemInfo& info) {
  Locked held(&lock_);
  HANDLE folder = Enter(path, false);
  return folder && Apply(folder, info);
}

}  // namespace sfx
