#pragma once
// Shared by the LZMA and LZMA2 decoders: Debian's LzmaDec with our buffers.
extern "C" {
#include "LzmaDec.h"
// Not in LzmaDec.h, but exported by LzmaDec.c for LZMA2's chunk resets.
void LzmaDec_InitDicAndState(CLzmaDec* p, Bool initDic, Bool initState);
}

#include "Internal.h"

namespace sfxcore {

// Read-only, so that it lies in .rdata (the module then has no .data section);
// LzmaDec takes a non-const pointer but only reads through it.
extern const ISzAlloc kLzmaAlloc;
inline ISzAlloc* LzmaAlloc() { return const_cast<ISzAlloc*>(&kLzmaAlloc); }

// Input side of both decoders: a bounded buffer refilled from the packed stream.
struct InputWindow {
  std::unique_ptr<Stream> in;
  Buffer buf;
  std::size_t pos = 0, end = 0;
  bool eof = false;
  static constexpr std::size_t kSize = 1 << 18;

  bool Init() { return buf.Allocate(kSize); }
  std::size_t Available() const { return end - pos; }
  const std::uint8_t* Data() const { return buf.data() + pos; }
  // Refills when empty; false on a read error (in *error).
  bool Fill(StreamError* error) {
    if (pos < end || eof) return true;
    pos = end = 0;
    std::size_t n = 0;
    StreamError e = in->Read(buf.data(), kSize, &n);
    if (e != StreamError::None) {
      *error = e;
      return false;
    }
    if (n == 0) eof = true;
    end = n;
    return true;
  }
};

// Both decoders decode into LzmaDec's dictionary ring, which doubles as the
// output buffer; Decode() adds at least one byte, at most to the ring's end.
class DictionaryDecoder : public Stream {
 public:
  DictionaryDecoder(std::unique_ptr<Stream> in, std::uint64_t outSize) : left_(outSize) {
    window_.in = std::move(in);
    LzmaDec_Construct(&dec_);
  }
  ~DictionaryDecoder() override {
    LzmaDec_FreeProbs(&dec_, LzmaAlloc());
    std::free(dic_);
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

 protected:
  virtual StreamError Decode() = 0;

  // The ring and the input buffer; the ring is never larger than the data it holds.
  StreamError AllocateDictionary(std::uint64_t dictSize) {
    std::uint64_t dict = dictSize < 4096 ? 4096 : dictSize;
    if (left_ < dict) dict = left_ < 4096 ? 4096 : left_;
    if (dict > static_cast<std::size_t>(-1)) return StreamError::Memory;
    dic_ = static_cast<Byte*>(std::malloc(static_cast<std::size_t>(dict)));
    if (!dic_ || !window_.Init()) return StreamError::Memory;
    dec_.dic = dic_;
    dec_.dicBufSize = static_cast<SizeT>(dict);
    return StreamError::None;
  }

  CLzmaDec dec_;
  Byte* dic_ = nullptr;
  InputWindow window_;
  std::uint64_t left_;
  SizeT read_ = 0;
};

}  // namespace sfxcore
