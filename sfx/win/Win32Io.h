#pragma once
// The core's file-system interface on Win32: the installer's own file as
// input, and the target folder as output (long paths, read-only cleared
// before overwriting). Both are used by the core's two decoding threads at once.
#include <windows.h>

#include <string>

#include "Core.h"
#include "Internal.h"

namespace sfx {

class Win32Input final : public sfxcore::InputFile {
 public:
  ~Win32Input() override;
  bool Open(const std::wstring& path);  // false: GetLastError() tells why
  std::uint64_t Size() override;
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) override;

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// Writes under the target and nowhere else: every folder below it is checked
// for links (symbolic links, junctions, mount points: reparse points) as it
// is entered, and an existing file is deleted and made anew, never written
// through. Called from both decoding threads: the folders already checked
// and the link met are shared, under a lock (a critical section: the module
// imports those calls already).
class Win32Output final : public sfxcore::Output {
 public:
  // `root`: absolute folder, already created.
  explicit Win32Output(const std::wstring& root);
  ~Win32Output() override;
  bool MakeDirectory(const std::string& path) override;
  std::unique_ptr<sfxcore::OutputFile> CreateFile(const std::string& path) override;
  bool FinishDirectory(const std::string& path, const sfxcore::ItemInfo& info) override;
  std::string LinkMet() override;
  bool WritesAtOffsets() const override { return true; }

 private:
  std::wstring PathOf(const std::string& relative) const;
  std::wstring root_;  // \\?\ form
  CRITICAL_SECTION lock_;
  // The first link met: the run then fails, and whichever thread reports
  // names it.
  std::string link_;
  // Folders already entered and checked, by parent and name.
  sfxcore::ChildTable known_;
};

}  // namespace sfx
