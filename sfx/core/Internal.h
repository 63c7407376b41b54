#pragma once
// Pieces shared between the core's own files; not part of the public API.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SfxCore.h"

namespace sfxcore {

// Why a stream stopped early.
enum class StreamError { None, Data, Read, Truncated, Memory };

// A pull stream of decoded bytes: the 7z coders are chained as these.
class Stream {
 public:
  virtual ~Stream() = default;
  // Fills up to `size` bytes; *got == 0 only at the end of the stream.
  virtual StreamError Read(std::uint8_t* buffer, std::size_t size, std::size_t* got) = 0;
};

// Reads exactly `size` bytes unless the stream ends first (*got tells).
StreamError ReadFull(Stream& in, std::uint8_t* buffer, std::size_t size, std::size_t* got);

// A heap block that reports failure instead of aborting (no exceptions here).
class Buffer {
 public:
  Buffer() = default;
  ~Buffer() { std::free(data_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  bool Allocate(std::size_t size) {
    std::free(data_);
    data_ = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
    size_ = data_ ? size : 0;
    return data_ != nullptr;
  }
  // Keeps the first min(old, new) bytes; on failure the block stays as it was.
  bool Resize(std::size_t size) {
    void* p = std::realloc(data_, size ? size : 1);
    if (!p) return false;
    data_ = static_cast<std::uint8_t*>(p);
    size_ = size;
    return true;
  }
  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  void Swap(Buffer& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// A byte range of the input file (a pack stream, or the header).
class FileRangeStream : public Stream {
 public:
  FileRangeStream(InputFile& file, std::uint64_t offset, std::uint64_t size)
      : file_(file), pos_(offset), left_(size) {}
  StreamError Read(std::uint8_t* buffer, std::size_t size, std::size_t* got) override;

 private:
  InputFile& file_;
  std::uint64_t pos_, left_;
};

// Method ids as 7z stores them (big-endian bytes packed into an integer).
namespace method {
constexpr std::uint64_t kCopy = 0x00, kDelta = 0x03, kX86 = 0x04, kArm64 = 0x0A, kLzma2 = 0x21,
                        kLzma = 0x030101, kBcj = 0x03030103, kBcj2 = 0x0303011B, kAes = 0x06F10701;
}  // namespace method

// "PPMD", "BZip2", ... or the id in hex.
std::string MethodName(std::uint64_t id);
bool MethodSupported(std::uint64_t id);

// Builds the decoder for one coder. `inputs` are its packed-side streams in
// order; `outSize` is its declared unpacked size.
StreamError MakeDecoder(std::uint64_t id, const std::vector<std::uint8_t>& props,
                        std::vector<std::unique_ptr<Stream>> inputs, std::uint64_t outSize,
                        std::unique_ptr<Stream>* out);

// One decoder or filter per file.
std::unique_ptr<Stream> MakeLzmaDecoder(const std::vector<std::uint8_t>& props, std::unique_ptr<Stream> in,
                                        std::uint64_t outSize, StreamError* error);
std::unique_ptr<Stream> MakeLzma2Decoder(const std::vector<std::uint8_t>& props, std::unique_ptr<Stream> in,
                                         std::uint64_t outSize, StreamError* error);
std::unique_ptr<Stream> MakeBcj2Decoder(std::vector<std::unique_ptr<Stream>> inputs, std::uint64_t outSize,
                                        StreamError* error);

// In-place filters for FilterStream: Convert returns how many leading bytes
// are final; the rest waits for more input (or passes unchanged at the end).
class Filter {
 public:
  virtual ~Filter() = default;
  virtual std::size_t Convert(std::uint8_t* data, std::size_t size) = 0;
};
std::unique_ptr<Filter> MakeX86Filter();
std::unique_ptr<Filter> MakeArm64Filter(std::uint32_t startOffset);
std::unique_ptr<Filter> MakeDeltaFilter(unsigned distance);
std::unique_ptr<Stream> MakeFilterStream(std::unique_ptr<Filter> filter, std::unique_ptr<Stream> in,
                                         StreamError* error);

// A chunk of an LZMA2 stream that resets the dictionary: decoding can start there.
struct Lzma2Reset {
  std::uint64_t packOffset, unpackOffset;  // within the pack stream / the output
};
// Lists the resets by walking the chunk headers (reads a few bytes per chunk),
// passing over those less than `minGap` unpacked bytes after the last listed;
// false when the stream does not look like well-formed LZMA2.
bool ScanLzma2Resets(InputFile& file, std::uint64_t packStart, std::uint64_t packSize, std::uint64_t unpackSize,
                     std::uint64_t minGap, std::vector<Lzma2Reset>* out);

// LZMA dictionary sizes the decoders will ask for (for ArchiveSummary).
std::uint64_t LzmaDictionarySize(const std::vector<std::uint8_t>& props);
std::uint64_t Lzma2DictionarySize(const std::vector<std::uint8_t>& props);

void InitCrcTable();

// The children of each folder by name: (parent number, name) -> number, so
// that walking names costs their length, whatever the depth. A small open
// hash table (the module links no library that has one).
class ChildTable {
 public:
  static constexpr std::size_t kRoot = static_cast<std::size_t>(-1);
  // The child's number, and whether it was just added (numbers count from 0).
  std::pair<std::size_t, bool> Insert(std::size_t parent, std::u16string_view name);

 private:
  struct Slot {
    std::size_t parent, start, length, number;  // number + 1; 0: empty
    std::uint64_t hash;
  };
  std::vector<Slot> slots_;
  std::u16string names_;
  std::size_t count_ = 0;
};

}  // namespace sfxcore
