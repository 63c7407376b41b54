#pragma once
// The core's file-system interface on Win32: the installer's own file as
// input, and the target folder as output (long paths, read-only cleared
// before overwriting). Both are used by the core's two decoding threads at once.
#include <windows.h>

#include <string>

#include "WindowsAndSfxCore.h"

namespace sfx {

class Win32Input final : public sfxcore::InputFile {
 public:
  ~Win32Input() override;
  // Shares reading only: nobody may rename, replace or write the file while
  // this handle lives (the run's whole length, an elevated restart included).
  bool Open(const std::wstring& path);  // false: GetLastError() tells why
  void Close();
  std::uint64_t Size() override;
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) override;

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// Writes under the target and nowhere else, by handles, never by path: the
// target is opened once, every folder below it is opened or made relative to
// its parent's handle without following a link (symbolic link, junction,
// mount point: any reparse point), and the folders along the current path
// stay open without delete sharing, so none of them can be swapped while
// the run writes under them. Files are made relative to their folder; an
// existing one is replaced (a new file renamed over it), never written
// through. Called from both decoding threads, under a lock (a critical
// section: the module imports those calls already).
class Win32Output final : public sfxcore::Output {
 public:
  Win32Output();
  ~Win32Output() override;
  // Opens the target, made where missing; 0 or the error. A folder the user
  // named is trusted as chosen, a link there followed:
  DWORD OpenChosen(const std::wstring& root);
  // One the installer chose is walked from its volume's root (WalkToFolder):
  // a link anywhere on the way gives ERROR_CANT_ACCESS_FILE and *link.
  DWORD OpenWalked(const std::wstring& root, std::wstring* link);
  // A folder held already (the temporary one, from its creation).
  void Adopt(HANDLE root);
  // Once the files are written: the folders below the target are let go (a
  // program run afterwards may move them); the target stays held, without
  // delete sharing, through the programs, the finish message and the
  // clean-up, so it cannot be renamed or replaced meanwhile.
  void LetGoBelowRoot();
  HANDLE Root() const { return depth_ ? stack_[0].folder : nullptr; }
  void Close();
  // Makes and drops a file in the opened target, so a folder that may not be
  // written shows before anything is extracted. 0 or the error.
  DWORD Probe();
  bool MakeDirectory(const std::string& path) override;
  std::unique_ptr<sfxcore::OutputFile> CreateFile(const std::string& path) override;
  bool FinishDirectory(const std::string& path, const sfxcore::ItemInfo& info) override;
  std::string LinkMet() override;
  bool WritesAtOffsets() const override { return true; }

 private:
  // The folder `path` (relative, '/'-separated), made where missing when
  // `create`; the held folders it shares with the last one are reused and
  // those it leaves are closed, so a folder costs one call whatever its depth.
  HANDLE Enter(std::string_view path, bool create);
  CRITICAL_SECTION lock_;
  // The first link met: the run then fails, and whichever thread reports
  // names it.
  std::string link_;
  // The held folders: the target, then one per part of held_, each with the
  // offset in held_ where its name ends. Names have at most kMaxLevels parts.
  struct Held {
    HANDLE folder;
    std::size_t end;
  };
  Held* stack_ = new Held[sfxcore::kMaxLevels + 1];
  std::size_t depth_ = 0;  // held folders
  std::string held_;
};

}  // namespace sfx
