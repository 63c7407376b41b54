#pragma once
// Shared by the LZMA and LZMA2 decoders: Debian's LzmaDec with our buffers.
extern "C" {
#include "LzmaDec.h"
// Not in LzmaDec.h, but exported by LzmaDec.c for LZMA2's chunk resets.
void LzmaDec_InitDicAndState(CLzmaDec* p, Bool initDic, Bool initState);
}

#include "Internal.h"

namespace sfxcore {

extern ISzAlloc g_lzmaAlloc;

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

}  // namespace sfxcore
