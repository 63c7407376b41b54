#include "NtFiles.h"

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apc, PVOID apcContext,
                                               PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                               FILE_INFORMATION_CLASS kind, BOOLEAN single, PUNICODE_STRING mask,
                                               BOOLEAN restart);

namespace sfx::nt {

namespace {

constexpr auto kNamesInformation = static_cast<FILE_INFORMATION_CLASS>(12);  // FileNamesInformation
constexpr auto kStandardInformation = static_cast<FILE_INFORMATION_CLASS>(5);
constexpr auto kInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
// The bits a file's attributes may be set back to.
constexpr ULONG kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

NTSTATUS Set(HANDLE h, void* info, ULONG size, int kind) {
  IO_STATUS_BLOCK io;
  return NtSetInformationFile(h, &io, info, size, static_cast<FILE_INFORMATION_CLASS>(kind));
}

}  // namespace

bool Failed(NTSTATUS s) {
  if (s >= 0) return false;
  SetLastError(RtlNtStatusToDosError(s));
  return true;
}

At::At(HANDLE folder, std::wstring& text, void* security) {
  name.Buffer = text.data();
  name.Length = name.MaximumLength = static_cast<USHORT>(text.size() * sizeof(wchar_t));
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, folder, security);
}

NTSTATUS At::Open(ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options, HANDLE* out) {
  IO_STATUS_BLOCK io;
  return NtCreateFile(out, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                      options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

ULONG Attributes(HANDLE h) {
  IO_STATUS_BLOCK io;
  FILE_BASIC_INFORMATION held = {};
  NtQueryInformationFile(h, &io, &held, sizeof held, FileBasicInformation);
  return held.FileAttributes;
}

bool SetAttributes(HANDLE h, ULONG attributes) {
  FILE_BASIC_INFORMATION b = {};
  // Zero would mean "leave them"; NORMAL means none.
  b.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  return !Failed(Set(h, &b, sizeof b, FileBasicInformation));
}

ULONG LinkCount(HANDLE h) {
  IO_STATUS_BLOCK io;
  FILE_STANDARD_INFORMATION s = {};
  if (NtQueryInformationFile(h, &io, &s, sizeof s, kStandardInformation) < 0 || s.NumberOfLinks == 0) return 1;
  return s.NumberOfLinks;
}

LONGLONG FileId(HANDLE h) {
  IO_STATUS_BLOCK io;
  LARGE_INTEGER id = {};
  NtQueryInformationFile(h, &io, &id, sizeof id, kInternalInformation);
  return id.QuadPart;
}

bool Delete(HANDLE h) {
  ULONG flags = kDispositionDelete | kDispositionPosix | kDispositionIgnoreReadOnly;
  if (Set(h, &flags, sizeof flags, kFileDispositionInformationEx) >= 0) return true;
  FILE_DISPOSITION_INFORMATION gone = {TRUE};
  NTSTATUS s = Set(h, &gone, sizeof gone, FileDispositionInformation);
  const ULONG a = Attributes(h);
  if (s >= 0 || !(a & FILE_ATTRIBUTE_READONLY)) return !Failed(s);
  // Older Windows (and wine): the bit goes for the deletion and comes back
  // at once where another name still leads to the file.
  const ULONG links = LinkCount(h);
  if (SetAttributes(h, a & kKeptAttributes)) s = Set(h, &gone, sizeof gone, FileDispositionInformation);
  if (links > 1 || s < 0) SetAttributes(h, a & (kKeptAttributes | FILE_ATTRIBUTE_READONLY));
  return !Failed(s);
}

bool ListFolder(HANDLE folder, std::wstring* names) {
  // Well under a page, so the frame needs no stack probe.
  alignas(8) unsigned char buffer[1024];
  names->clear();
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IO_STATUS_BLOCK io = {};
    NTSTATUS s = NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
                                      kNamesInformation, FALSE, nullptr, restart);
    if (s == kNoMoreFiles) return true;
    if (Failed(s)) return false;
    for (ULONG at = 0;;) {
      const auto* e = reinterpret_cast<const FILE_NAMES_INFORMATION*>(buffer + at);
      std::wstring_view name(e->FileName, e->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        names->append(name);
        names->push_back(L'\0');
      }
      if (!e->NextEntryOffset) break;
      at += e->NextEntryOffset;
    }
  }
}

}  // namespace sfx::nt
