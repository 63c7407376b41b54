#pragma once
// Files and folders by handle through ntdll: a name relative to a held
// folder, what a handle is, and the information classes mingw's headers lack.
#include <windows.h>
#include <winternl.h>

#include <string>

namespace sfx::nt {

constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);  // STATUS_OBJECT_NAME_COLLISION
constexpr NTSTATUS kLink = static_cast<NTSTATUS>(0xC000050B);           // STATUS_REPARSE_POINT_ENCOUNTERED
constexpr NTSTATUS kSharingViolation = static_cast<NTSTATUS>(0xC0000043);
constexpr NTSTATUS kAccessDenied = static_cast<NTSTATUS>(0xC0000022);
constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);

// Classes newer than the headers.
constexpr int kFileDispositionInformationEx = 64;
constexpr int kFileRenameInformationEx = 65;
// FILE_DISPOSITION_INFORMATION_EX and FILE_RENAME_INFORMATION_EX flags
// (Windows 10 1709 and 1809): the name goes at once, and a read-only bit
// does not stop it, so the file's own attributes are never touched.
constexpr ULONG kDispositionDelete = 0x1, kDispositionPosix = 0x2, kDispositionIgnoreReadOnly = 0x10;
constexpr ULONG kRenameReplace = 0x1, kRenamePosix = 0x2, kRenameIgnoreReadOnly = 0x40;

// What a held folder may be asked for: its listing, new files and folders
// in it, and its own attributes and times.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY |
                                      FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
// Without FILE_SHARE_DELETE: nobody renames or removes a held folder.
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// True (with the Win32 error set) when `s` is a failure.
bool Failed(NTSTATUS s);

// One name relative to a folder's handle (or an absolute \??\ name); the
// text must outlive it.
struct At {
  UNICODE_STRING name;
  OBJECT_ATTRIBUTES attributes;

  At(HANDLE folder, std::wstring& text, void* security = nullptr);
  // FILE_OPEN_REPARSE_POINT in `options`: a link is opened itself, never followed.
  NTSTATUS Open(ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options, HANDLE* out);
};

// What `h` is, read from the handle itself, so nothing can be swapped
// between the open and the check.
ULONG Attributes(HANDLE h);
// Sets the attribute bits alone (times left as they are).
bool SetAttributes(HANDLE h, ULONG attributes);
// How many names the file has (1 when it cannot tell).
ULONG LinkCount(HANDLE h);
// The file system's number for the file, to tell whether a name still leads to it.
LONGLONG FileId(HANDLE h);
// Removes the name `h` was opened by (with DELETE): at once where Windows
// can, ignoring a read-only bit; else at the handle's close, the bit
// cleared for it and set again when another name shares the file.
bool Delete(HANDLE h);

// Every entry's name in the folder held by `folder`, "." and ".." left out,
// each followed by a NUL. False when the listing failed.
bool ListFolder(HANDLE folder, std::wstring* names);

}  // namespace sfx::nt
