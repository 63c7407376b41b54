#include "Folders.h"

#include "Elevation.h"
#include "FolderWalk.h"
#include "NtFiles.h"
#include "TemporaryAcl.h"
#include "WindowsAndSfxCore.h"
#include "WinUtil.h"

namespace sfx {

namespace {

// The system's temporary folder. GetTempPath2W (Windows 11 and late
// Windows 10 updates) gives SYSTEM's processes a folder of their own.
DWORD TempPath(wchar_t* buffer) {
  typedef DWORD(WINAPI * TempPathFn)(DWORD, LPWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto path2 = kernel ? reinterpret_cast<TempPathFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetTempPath2W")))
                      : nullptr;
  return (path2 ? path2 : GetTempPathW)(MAX_PATH + 1, buffer);
}

// A DACL from TemporaryFolderAcl, inherited by everything extracted below
// it and not by %TEMP%'s own entries, so other users can neither read the
// files nor swap a program before it runs.
struct PrivateAcl {
  SECURITY_DESCRIPTOR sd;
  union {
    ACL acl;
    unsigned char bytes[512];
  };
  // By TemporaryAce::Who.
  alignas(DWORD) unsigned char sids[4][SECURITY_MAX_SID_SIZE];

  bool Build(bool elevated) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD got = 0;
    bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &got) &&
              CopySid(SECURITY_MAX_SID_SIZE, sids[TemporaryAce::User], reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
    CloseHandle(token);
    static const WELL_KNOWN_SID_TYPE kKnown[] = {WinLocalSystemSid, WinBuiltinAdministratorsSid, WinCreatorOwnerRightsSid};
    for (int i = 0; i < 3; ++i) {
      DWORD n = SECURITY_MAX_SID_SIZE;
      ok = ok && CreateWellKnownSid(kKnown[i], nullptr, sids[i + 1], &n);
    }
    ok = ok && InitializeAcl(&acl, sizeof bytes, ACL_REVISION);
    const TemporaryAcl chosen = TemporaryFolderAcl(elevated);
    for (int i = 0; i < chosen.count; ++i) {
      const TemporaryAce& ace = chosen.aces[i];
      ok = ok && AddAccessAllowedAceEx(&acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                       ace.write ? FILE_ALL_ACCESS : FILE_GENERIC_READ | FILE_GENERIC_EXECUTE,
                                       sids[ace.who]);
    }
    return ok && InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&sd, TRUE, &acl, FALSE) &&
           SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  }
};

// Wine shows a Unix symbolic link as a reparse point only when asked by its
// full name; on Windows the handle tells. The name can only add a refusal.
bool IsLink(HANDLE h, const std::wstring& longName) {
  const DWORD named = GetFileAttributesW(longName.c_str());
  return ((named == INVALID_FILE_ATTRIBUTES ? 0 : named) | nt::Attributes(h)) & FILE_ATTRIBUTE_REPARSE_POINT;
}

// `named`: the folder's \\?\ name as it was made, for IsLink only.
bool EmptyAt(HANDLE folder, const std::wstring& named, std::size_t depth) {
  std::wstring names;
  if (!nt::ListFolder(folder, &names)) return false;
  bool ok = true;
  for (std::size_t at = 0, end; at < names.size(); at = end + 1) {
    end = names.find(L'\0', at);
    std::wstring name = names.substr(at, end - at);
    HANDLE h;
    if (nt::Failed(nt::At(folder, name).Open(DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                             nt::kShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT, &h))) {
      ok = false;
      continue;
    }
    const std::wstring child = named + L'\\' + name;
    // A link is removed itself; what it points to is left alone.
    if ((nt::Attributes(h) & FILE_ATTRIBUTE_DIRECTORY) && !IsLink(h, child))
      ok = depth < sfxcore::kMaxLevels && EmptyAt(h, child, depth + 1) && ok;
    ok = nt::Delete(h) && ok;
    CloseHandle(h);
  }
  return ok;
}

}  // namespace

DWORD WalkToFolder(const std::wstring& full, bool create, ACCESS_MASK access, ULONG share, HANDLE* folder,
                   std::wstring* link) {
  std::size_t at = 0;
  std::wstring root = sfxcore::WalkRoot<wchar_t>(full, &at);
  if (root.empty()) return ERROR_BAD_PATHNAME;
  auto last = [&](std::size_t from) { return full.find_first_not_of(L"\\/", from) == std::wstring::npos; };
  // What the parts on the way are opened for: only to reach the next one.
  const ACCESS_MASK passing = FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
  HANDLE h;
  const bool rootOnly = last(at);
  if (nt::Failed(nt::At(nullptr, root).Open(rootOnly ? access : passing, rootOnly ? share : nt::kShareAll, FILE_OPEN,
                                             FILE_DIRECTORY_FILE, &h)))
    return GetLastError();
  std::wstring named = root;
  named[1] = L'\\';  // \??\ becomes \\?\, the same name for the Win32 calls
  while (!last(at)) {
    at = full.find_first_not_of(L"\\/", at);
    std::size_t end = full.find_first_of(L"\\/", at);
    if (end == std::wstring::npos) end = full.size();
    std::wstring part = full.substr(at, end - at);
    named += part;
    const bool final = last(end);
    HANDLE next;
    NTSTATUS s = nt::At(h, part).Open(final ? access : passing, final ? share : nt::kShareAll,
                                      create ? FILE_OPEN_IF : FILE_OPEN, FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT,
                                      &next);
    CloseHandle(h);
    if (nt::Failed(s)) return GetLastError();
    h = next;
    if (IsLink(h, named)) {
      CloseHandle(h);
      *link = full.substr(0, end);
      return ERROR_CANT_ACCESS_FILE;
    }
    named += L'\\';
    at = end;
  }
  *folder = h;
  return 0;
}

DWORD TemporaryFolder::Make(std::wstring* link) {
  wchar_t base[MAX_PATH + 1];
  DWORD n = TempPath(base);
  if (n == 0 || n > MAX_PATH) return n ? ERROR_BUFFER_OVERFLOW : GetLastError();
  const std::wstring dir = FullPath(base, std::wstring());
  DWORD error = WalkToFolder(dir, true, FILE_TRAVERSE | FILE_READ_ATTRIBUTES, nt::kShareAll, &parent_, link);
  if (error) return error;
  PrivateAcl security;
  if (!security.Build(IsElevated())) return GetLastError();
  for (int attempt = 0; attempt < 8; ++attempt) {
    name_ = L"tvl-";
    if (!AppendRandomHex(&name_, 12)) return ERROR_GEN_FAILURE;
    // Fails on an existing name, so the folder is this run's alone.
    NTSTATUS s = nt::At(parent_, name_, &security.sd)
                     .Open(nt::kFolderAccess, nt::kFolderShare, FILE_CREATE, FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT,
                           &folder);
    if (s == nt::kNameCollision) continue;
    if (nt::Failed(s)) return GetLastError();
    id_ = nt::FileId(folder);
    path = dir + L'\\' + name_;
    return 0;
  }
  return ERROR_ALREADY_EXISTS;
}

bool TemporaryFolder::Empty(HANDLE held) const {
  const std::wstring named = LongPath(path);
  // A program that just ended (or its console host) may hold a file a moment longer.
  for (int attempt = 0; !EmptyAt(held, named, 0); ++attempt) {
    if (attempt == 15) return false;
    Sleep(200);
  }
  return true;
}

bool TemporaryFolder::RemoveEmpty() {
  if (!parent_ || name_.empty()) return false;
  // The held folder is let go first: a handle that may delete it would keep
  // every program from starting in it, so none is held before the end. The
  // name is then followed only to the very folder this run made.
  for (int attempt = 0;; ++attempt) {
    HANDLE h;
    NTSTATUS s = nt::At(parent_, name_).Open(DELETE | FILE_READ_ATTRIBUTES, nt::kShareAll, FILE_OPEN,
                                             FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, &h);
    if (s >= 0) {
      const bool same = nt::FileId(h) == id_ && !(nt::Attributes(h) & FILE_ATTRIBUTE_REPARSE_POINT);
      const bool gone = same && nt::Delete(h);
      CloseHandle(h);
      if (gone || !same) return gone;
    }
    if (attempt == 15) return false;
    Sleep(200);
  }
}

TemporaryFolder::~TemporaryFolder() {
  if (parent_) CloseHandle(parent_);
}

}  // namespace sfx
