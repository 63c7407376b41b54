// Plumbing between the coders: file ranges, the method table, filter streams.
#include "Internal.h"

namespace sfxcore {

StreamError ReadFull(Stream& in, std::uint8_t* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  while (*got < size) {
    std::size_t n = 0;
    StreamError e = in.Read(buffer + *got, size - *got, &n);
    if (e != StreamError::None) return e;
    if (n == 0) break;
    *got += n;
  }
  return StreamError::None;
}

StreamError FileRangeStream::Read(std::uint8_t* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  if (left_ == 0) return StreamError::None;
  if (size > left_) size = static_cast<std::size_t>(left_);
  std::size_t n = 0;
  if (!file_.ReadAt(pos_, buffer, size, &n)) return StreamError::Read;
  if (n == 0) return StreamError::Truncated;
  pos_ += n;
  left_ -= n;
  *got = n;
  return StreamError::None;
}

namespace {

// Ids and names in step: a pointer per name would cost 8 bytes and a relocation.
const std::uint32_t kMethodIds[] = {
    method::kCopy, method::kDelta, method::kX86, method::kArm64, method::kLzma2, method::kLzma, method::kBcj,
    method::kBcj2, method::kAes, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0B, 0x020302, 0x020304, 0x030401, 0x03030205,
    0x03030401, 0x03030501, 0x03030701, 0x03030805, 0x040108, 0x040109, 0x040202, 0x04F71101, 0x04F71104,
    0x040105, 0x040106, 0x04010C, 0x04010E, 0x040162, 0x04F71102, 0x04F71105, 0x04F71106};
const char kMethodNames[] =
    "Copy\0Delta\0BCJ\0ARM64\0LZMA2\0LZMA\0BCJ\0BCJ2\0"
    "7zAES\0PPC\0IA64\0ARM\0ARMT\0SPARC\0"
    "RISCV\0Swap2\0Swap4\0PPMD\0PPC\0IA64\0ARM\0"
    "ARMT\0SPARC\0Deflate\0Deflate64\0"
    "BZip2\0Zstandard\0LZ4\0Shrink\0"
    "Implode\0BZip2\0LZMA\0PPMd\0"
    "Brotli\0LZ5\0Lizard";

}  // namespace

std::string MethodName(std::uint64_t id) {
  const char* name = kMethodNames;
  for (std::uint32_t known : kMethodIds) {
    if (known == id) return name;
    name += std::strlen(name) + 1;
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  int top = 56;
  while (top > 0 && ((id >> top) & 0xFF) == 0) top -= 8;
  for (int s = top; s >= 0; s -= 8) {
    hex += kHex[(id >> (s + 4)) & 0xF];
    hex += kHex[(id >> s) & 0xF];
  }
  return "ID " + hex;
}

bool MethodSupported(std::uint64_t id) {
  return id == method::kCopy || id == method::kLzma || id == method::kLzma2 || id == method::kX86 ||
         id == method::kBcj || id == method::kBcj2 || id == method::kArm64 || id == method::kDelta;
}

namespace {

// Runs a filter over its input in a bounded buffer.
class FilterStream : public Stream {
 public:
  FilterStream(std::unique_ptr<Filter> filter, std::unique_ptr<Stream> in)
      : filter_(std::move(filter)), in_(std::move(in)) {}
  bool Init() { return buf_.Allocate(kSize); }

  StreamError Read(std::uint8_t* out, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (pos_ == ready_) {
      // Keep the unconverted tail, refill, convert.
      std::memmove(buf_.data(), buf_.data() + ready_, end_ - ready_);
      end_ -= ready_;
      pos_ = ready_ = 0;
      while (!eof_ && end_ < kSize) {
        std::size_t n = 0;
        StreamError e = in_->Read(buf_.data() + end_, kSize - end_, &n);
        if (e != StreamError::None) return e;
        if (n == 0) eof_ = true;
        end_ += n;
      }
      ready_ = filter_->Convert(buf_.data(), end_);
      if (eof_) ready_ = end_;  // the last few bytes pass unchanged
      if (ready_ == 0) return StreamError::None;
    }
    std::size_t n = ready_ - pos_;
    if (n > size) n = size;
    std::memcpy(out, buf_.data() + pos_, n);
    pos_ += n;
    *got = n;
    return StreamError::None;
  }

 private:
  static constexpr std::size_t kSize = 1 << 16;
  std::unique_ptr<Filter> filter_;
  std::unique_ptr<Stream> in_;
  Buffer buf_;
  std::size_t pos_ = 0, ready_ = 0, end_ = 0;
  bool eof_ = false;
};

}  // namespace

std::unique_ptr<Stream> MakeFilterStream(std::unique_ptr<Filter> filter, std::unique_ptr<Stream> in,
                                         StreamError* error) {
  std::unique_ptr<FilterStream> s(new FilterStream(std::move(filter), std::move(in)));
  if (!s->Init()) {
    *error = StreamError::Memory;
    return nullptr;
  }
  return s;
}

StreamError MakeDecoder(std::uint64_t id, const std::vector<std::uint8_t>& props,
                        std::vector<std::unique_ptr<Stream>> inputs, std::uint64_t outSize,
                        std::unique_ptr<Stream>* out) {
  StreamError e = StreamError::None;
  if (id == method::kBcj2) {
    if (inputs.size() != 4) return StreamError::Data;
    *out = MakeBcj2Decoder(std::move(inputs), outSize, &e);
    return e;
  }
  if (inputs.size() != 1) return StreamError::Data;
  std::unique_ptr<Stream> in = std::move(inputs[0]);
  switch (id) {
    case method::kCopy:
      *out = std::move(in);
      return e;
    case method::kLzma:
      *out = MakeLzmaDecoder(props, std::move(in), outSize, &e);
      return e;
    case method::kLzma2:
      *out = MakeLzma2Decoder(props, std::move(in), outSize, &e);
      return e;
    case method::kX86:
    case method::kBcj:
      if (!props.empty()) return StreamError::Data;
      *out = MakeFilterStream(MakeX86Filter(), std::move(in), &e);
      return e;
    case method::kArm64: {
      std::uint32_t start = 0;
      if (props.size() == 4) {
        start = props[0] | (props[1] << 8) | (props[2] << 16) | (static_cast<std::uint32_t>(props[3]) << 24);
        if (start & 3) return StreamError::Data;
      } else if (!props.empty()) {
        return StreamError::Data;
      }
      *out = MakeFilterStream(MakeArm64Filter(start), std::move(in), &e);
      return e;
    }
    case method::kDelta:
      if (props.size() != 1) return StreamError::Data;
      *out = MakeFilterStream(MakeDeltaFilter(props[0] + 1u), std::move(in), &e);
      return e;
    default:
      return StreamError::Data;
  }
}

}  // namespace sfxcore
