#pragma once
// An input file held in memory, for the tools that feed the core bytes they
// already have (tests, fuzzing). Not part of the module.
#include <algorithm>
#include <cstring>

#include "SfxCore.h"

namespace sfxcore {

class MemoryInput : public InputFile {
 public:
  MemoryInput(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
  std::uint64_t Size() override { return size_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) override {
    *got = offset >= size_ ? 0 : std::min<std::size_t>(size, static_cast<std::size_t>(size_ - offset));
    if (*got) std::memcpy(buffer, data_ + offset, *got);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace sfxcore
