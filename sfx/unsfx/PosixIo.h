#pragma once
// POSIX implementations of the core's file-system interface.
#include <string>

#include "SfxCore.h"

namespace unsfx {

class PosixInput : public sfxcore::InputFile {
 public:
  ~PosixInput() override;
  bool Open(const std::string& path);
  std::uint64_t Size() override { return size_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) override;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Writes under `root`; names come checked from the core.
class PosixOutput : public sfxcore::Output {
 public:
  explicit PosixOutput(std::string root) : root_(std::move(root)) {}
  bool MakeDirectory(const std::string& path) override;
  std::unique_ptr<sfxcore::OutputFile> CreateFile(const std::string& path) override;
  bool FinishDirectory(const std::string& path, const sfxcore::ItemInfo& info) override;
  bool WritesAtOffsets() const override { return true; }

 private:
  std::string Full(const std::string& path) const { return path.empty() ? root_ : root_ + "/" + path; }
  std::string root_;
};

// Makes `path` and its parents.
bool MakeDirs(const std::string& path);

}  // namespace unsfx
