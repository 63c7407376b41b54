#pragma once
// The core's file-system interface on Win32: the installer's own file as
// input, and the target folder as output (long paths, read-only cleared
// before overwriting). The module decodes on one worker thread: the core's
// second decoding thread would cost about 10 KiB of the module's size.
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
// through. One thread only (the module decodes on one).
class Win32Output final : public sfxcore::Output {
 public:
  // `root`: absolute folder, already created.
  explicit Win32Output(const std::wstring& root);
  bool MakeDirectory(const std::string& path) override;
  std::unique_ptr<sfxcore::OutputFile> CreateFile(const std::string& path) override;
  bool FinishDirectory(const std::string& path, const sfxcore::ItemInfo& info) override;
  std::string LinkMet() override { return link_; }
  bool WritesAtOffsets() const override { return true; }

 private:
  std::wstring PathOf(const std::string& relative) const;
  std::wstring root_;  // \\?\ form
  std::string link_;
  // Folders already entered and checked, by parent and name.
  sfxcore::ChildTable known_;
};

}  // namespace sfx
