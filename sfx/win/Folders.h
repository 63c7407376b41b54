#pragma once
// Folders the installer chose itself (a block's InstallPath, the temporary
// folder, the elevated restart's hand-over), reached and removed by handle.
#include <windows.h>

#include <string>

namespace sfx {

// Opens `full` from its volume's root down, each part relative to the one
// before and never through a link (symbolic link, junction, mount point:
// any reparse point); missing parts are made when `create`. The last part
// is opened with `access` and `share`, the others only long enough to open
// the next. 0 and *folder, or the error; a link met gives
// ERROR_CANT_ACCESS_FILE and its path in *link.
DWORD WalkToFolder(const std::wstring& full, bool create, ACCESS_MASK access, ULONG share, HANDLE* folder,
                   std::wstring* link);

// The run's own folder under the system's temporary folder: made relative
// to the held %TEMP% (walked like a chosen folder), with a random name and
// a DACL of its own, and held from its creation. The handle goes to the
// output, which holds it through the programs and the finish message.
struct TemporaryFolder {
  std::wstring path;
  HANDLE folder = nullptr;  // lent to the output, which closes it
  // 0 or the error; a link on the way to %TEMP% gives ERROR_CANT_ACCESS_FILE and *link.
  DWORD Make(std::wstring* link);
  // Empties the folder through `held` (the output's handle to it), by
  // handle: each entry opened relative to its folder without following a
  // link, a link removed as a link. The caller then lets `held` go, and
  // RemoveEmpty removes the folder once its name, looked up in the held
  // %TEMP%, still leads to the very folder made. Both retry for a while: a
  // program that just ended may hold a file or the folder a moment longer.
  bool Empty(HANDLE held) const;
  bool RemoveEmpty();
  ~TemporaryFolder();

 private:
  HANDLE parent_ = nullptr;
  std::wstring name_;
  LONGLONG id_ = 0;
};

}  // namespace sfx
