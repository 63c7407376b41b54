// LZMA decoder: LzmaDec decodes into a dictionary ring that doubles as the
// output buffer; the dictionary is never larger than the data it holds.
#include "LzmaCommon.h"

namespace sfxcore {
namespace {

// Callbacks for LzmaDec, which passes its allocator as the first argument; malloc and free need no
// state, so it is ignored.
void* Alloc(void*, size_t size) { return std::malloc(size); }
void Free(void*, void* p) { std::free(p); }

// Decodes one LZMA stream of known output size. The base class's Read calls Decode when the ring
// holds nothing unread, having moved dicPos back to 0 if the ring was full.
class LzmaDecoder : public DictionaryDecoder {
 public:
  using DictionaryDecoder::DictionaryDecoder;

  StreamError Init(const std::vector<std::uint8_t>& props) {
    if (props.size() != LZMA_PROPS_SIZE) return StreamError::Data;
    if (LzmaDec_AllocateProbs(&dec_, props.data(), LZMA_PROPS_SIZE, LzmaAlloc()) != SZ_OK)
      return StreamError::Memory;
    // Runs after the properties are parsed, because the ring's size comes from dicSize.
    StreamError e = AllocateDictionary(dec_.prop.dicSize);
    if (e != StreamError::None) return e;
    LzmaDec_Init(&dec_);
    return StreamError::None;
  }

 private:
  StreamError Decode() override {
    SizeT start = dec_.dicPos;
    SizeT limit = dec_.dicBufSize;
    // Stops at the declared output size even when the ring has more room: with 100 bytes left and
    // 4096 free, the limit is start + 100.
    if (limit - start > left_) limit = start + static_cast<SizeT>(left_);
    // A call can take input without producing output, as with the range coder's first bytes, so
    // this repeats until dicPos moves.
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
};

}  // namespace

extern const ISzAlloc kLzmaAlloc = {Alloc, Free};

// Bytes 1 to 4 hold the size, little-endian: 00 00 10 00 gives 0x100000, or 1 MiB. Properties of
// another length give 0.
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
