// LZMA decoder: LzmaDec decodes into a dictionary ring that doubles as the
// output buffer; the dictionary is never larger than the data it holds.
#include "LzmaCommon.h"

namespace sfxcore {
namespace {

void* Alloc(void*, size_t size) { return std::malloc(size); }
void Free(void*, void* p) { std::free(p); }

class LzmaDecoder : public Stream {
 public:
  LzmaDecoder(std::unique_ptr<Stream> in, std::uint64_t outSize) : left_(outSize) {
    window_.in = std::move(in);
    LzmaDec_Construct(&dec_);
  }
  ~LzmaDecoder() override {
    LzmaDec_FreeProbs(&dec_, &g_lzmaAlloc);
    std::free(dic_);
  }

  StreamError Init(const std::vector<std::uint8_t>& props) {
    if (props.size() != LZMA_PROPS_SIZE) return StreamError::Data;
    if (LzmaDec_AllocateProbs(&dec_, props.data(), LZMA_PROPS_SIZE, &g_lzmaAlloc) != SZ_OK)
      return StreamError::Memory;
    std::uint64_t dict = dec_.prop.dicSize;
    if (dict < 4096) dict = 4096;
    if (left_ < dict) dict = left_ < 4096 ? 4096 : left_;
    if (dict > static_cast<std::size_t>(-1)) return StreamError::Memory;
    dic_ = static_cast<Byte*>(std::malloc(static_cast<std::size_t>(dict)));
    if (!dic_ || !window_.Init()) return StreamError::Memory;
    dec_.dic = dic_;
    dec_.dicBufSize = static_cast<SizeT>(dict);
    LzmaDec_Init(&dec_);
    return StreamError::None;
  }

  StreamError Read(std::uint8_t* out, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (read_ == dec_.dicPos) {
      if (left_ == 0) return StreamError::None;
      if (dec_.dicPos == dec_.dicBufSize) dec_.dicPos = read_ = 0;
      StreamError e = Decode();
      if (e != StreamError::None) return e;
    }
    std::size_t n = dec_.dicPos - read_;
    if (n > size) n = size;
    std::memcpy(out, dic_ + read_, n);
    read_ += n;
    *got = n;
    return StreamError::None;
  }

 private:
  // Decodes at least one byte into the dictionary, at most to its end.
  StreamError Decode() {
    SizeT start = dec_.dicPos;
    SizeT limit = dec_.dicBufSize;
    if (limit - start > left_) limit = start + static_cast<SizeT>(left_);
    while (dec_.dicPos == start) {
      StreamError e = StreamError::None;
      if (!window_.Fill(&e)) return e;
      SizeT inLen = window_.Available();
      ELzmaStatus status;
      SRes res = LzmaDec_DecodeToDic(&dec_, limit, window_.Data(), &inLen, LZMA_FINISH_ANY, &status);
      window_.pos += inLen;
      if (res != SZ_OK) return StreamError::Data;
      if (dec_.dicPos == start) {
        // No output: either the stream ended (an end mark too early) or input ran out.
        if (status == LZMA_STATUS_FINISHED_WITH_MARK) return StreamError::Data;
        if (inLen == 0 && window_.eof) return StreamError::Truncated;
      }
    }
    left_ -= dec_.dicPos - start;
    return StreamError::None;
  }

  CLzmaDec dec_;
  Byte* dic_ = nullptr;
  InputWindow window_;
  std::uint64_t left_;
  SizeT read_ = 0;
};

}  // namespace

ISzAlloc g_lzmaAlloc = {Alloc, Free};

std::uint64_t LzmaDictionarySize(const std::vector<std::uint8_t>& props) {
  if (props.size() != 5) return 0;
  return props[1] | (props[2] << 8) | (props[3] << 16) | (static_cast<std::uint64_t>(props[4]) << 24);
}

std::unique_ptr<Stream> MakeLzmaDecoder(const std::vector<std::uint8_t>& props, std::unique_ptr<Stream> in,
                                        std::uint64_t outSize, StreamError* error) {
  std::unique_ptr<LzmaDecoder> d(new LzmaDecoder(std::move(in), outSize));
  *error = d->Init(props);
  if (*error != StreamError::None) return nullptr;
  return d;
}

}  // namespace sfxcore
