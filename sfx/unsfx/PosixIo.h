#pragma once
// POSIX implementations of the core's file-system interface.
#include <optional>
#include <string>

#include "SfxCore.h"
#include "platform/File.h"

namespace unsfx {

// The installer or archive, read through the builder's file layer: a FIFO or
// a device is refused at once instead of blocking the tool.
class PosixInput : public sfxcore::InputFile {
 public:
  bool Open(const std::string& path);
  std::uint64_t Size() override { return file_ ? file_->size() : 0; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) override;

 private:
  std::optional<tarvelo::platform::InputFile> file_;
};

// Writes under `root` and nowhere else: every folder below it is entered
// with openat, one name at a time, never following a link; an existing file
// is replaced, never written through. Names come checked from the core.
class PosixOutput : public sfxcore::Output {
 public:
  explicit PosixOutput(const std::string& root);
  ~PosixOutput() override;
  bool ok() const { return root_ >= 0; }
  bool MakeDirectory(const std::string& path) override;
  std::unique_ptr<sfxcore::OutputFile> CreateFile(const std::string& path) override;
  bool FinishDirectory(const std::string& path, const sfxcore::ItemInfo& info) override;
  std::string LinkMet() override;
  bool WritesAtOffsets() const override { return true; }

 private:
  // The folder `path` as an open descriptor (-1 on failure); `create` makes what is missing.
  int OpenFolder(const std::string& path, bool create);
  int root_ = -1;
};

}  // namespace unsfx
