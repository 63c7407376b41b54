// LZMA2: a sequence of chunks, each stored or LZMA-coded, that may reset the
// dictionary, the state or the literal/position properties.
#include "LzmaCommon.h"

namespace sfxcore {
namespace {

// Decodes chunk by chunk. Header sets up the current chunk and Decode works through it, possibly
// over several calls when the ring fills or the window runs dry, so the remaining sizes and the
// chunk's kind live in members. The need flags record which resets must still come before a chunk
// may rely on earlier data.
class Lzma2Decoder : public DictionaryDecoder {
 public:
  using DictionaryDecoder::DictionaryDecoder;

  StreamError Init(const std::vector<std::uint8_t>& props) {
    std::uint64_t dictSize = Lzma2DictionarySize(props);
    if (dictSize == 0) return StreamError::Data;
    // Probabilities for the largest lc+lp LZMA2 allows, so no chunk needs more.
    Byte lz[5] = {4, 0, 0, 0, 0};
    // The size goes into LZMA's own property layout, little-endian behind the lc/lp/pb byte, so
    // that LzmaDec also learns dicSize, which the stored-chunk path uses.
    std::uint32_t ds = static_cast<std::uint32_t>(dictSize);
    lz[1] = static_cast<Byte>(ds), lz[2] = static_cast<Byte>(ds >> 8), lz[3] = static_cast<Byte>(ds >> 16),
    lz[4] = static_cast<Byte>(ds >> 24);
    if (LzmaDec_AllocateProbs(&dec_, lz, 5, LzmaAlloc()) != SZ_OK) return StreamError::Memory;
    StreamError e = AllocateDictionary(dictSize);
    if (e != StreamError::None) return e;
    // LzmaDec_InitDicAndState, which Header calls per chunk, leaves dicPos alone, so it is set
    // here once.
    dec_.dicPos = 0;
    return StreamError::None;
  }

 private:
  // Takes one byte at a time, so a header may straddle two fills of the window.
  bool NextByte(std::uint8_t* b, StreamError* error) {
    if (!window_.Fill(error)) return false;
    if (window_.Available() == 0) {
      *error = StreamError::Truncated;
      return false;
    }
    *b = window_.buf.data()[window_.pos++];
    return true;
  }

  // Reads a chunk header; false with *error on bad data.
  bool Header(StreamError* error) {
    std::uint8_t control;
    if (!NextByte(&control, error)) return false;
    if (control == 0) {  // end of stream before the declared size
      *error = StreamError::Data;
      return false;
    }
    std::uint8_t b1, b2;
    // Below 0x80 the chunk is stored: 1 resets the dictionary, 2 keeps it. Sizes are kept minus
    // one, so b1 = b2 = 0xFF means 65536 bytes.
    if (control < 0x80) {
      if (control > 2) { *error = StreamError::Data; return false; }
      if (!NextByte(&b1, error) || !NextByte(&b2, error)) return false;
      bool reset = control == 1;
      if (!reset && needDic_) { *error = StreamError::Data; return false; }
      // After a dictionary reset the next LZMA chunk must bring new properties and a new state; a
      // stored chunk supplies neither.
      if (reset) needProps_ = needState_ = true;
      needDic_ = false;
      LzmaDec_InitDicAndState(&dec_, reset, False);
      stored_ = true;
      unpack_ = ((b1 << 8) | b2) + 1u;
      pack_ = 0;
      return true;
    }
    std::uint8_t p1, p2;
    if (!NextByte(&b1, error) || !NextByte(&b2, error) || !NextByte(&p1, error) || !NextByte(&p2, error))
      return false;
    // The control byte's low five bits extend the unpacked size: E1 00 00 gives 0x10000 + 1 =
    // 65537. The packed size excludes the header and the property byte.
    unpack_ = ((static_cast<std::uint32_t>(control & 0x1F) << 16) | (b1 << 8) | b2) + 1u;
    pack_ = ((p1 << 8) | p2) + 1u;
    // Mode 0 resets nothing, 1 the state, 2 the state and properties, 3 the dictionary as well.
    unsigned mode = (control >> 5) & 3;
    if (mode >= 2) {
      std::uint8_t prop;
      if (!NextByte(&prop, error)) return false;
      if (prop >= 9 * 5 * 5) { *error = StreamError::Data; return false; }
      // The byte is (pb * 5 + lp) * 9 + lc: 0x5D = 93 gives lc 3, lp 0, pb 2. The bound of 4 on lc
      // + lp keeps the probabilities allocated in Init large enough.
      unsigned lc = prop % 9, rest = prop / 9, lp = rest % 5, pb = rest / 5;
      if (lc + lp > 4) { *error = StreamError::Data; return false; }
      dec_.prop.lc = lc, dec_.prop.lp = lp, dec_.prop.pb = pb;
      needProps_ = false;
    } else if (needProps_) {
      *error = StreamError::Data;
      return false;
    }
    bool initDic = mode == 3, initState = mode > 0;
    if ((!initDic && needDic_) || (!initState && needState_)) { *error = StreamError::Data; return false; }
    LzmaDec_InitDicAndState(&dec_, initDic, initState);
    needDic_ = needState_ = false;
    stored_ = false;
    return true;
  }

  StreamError Decode() override {
    SizeT start = dec_.dicPos;
    SizeT room = dec_.dicBufSize - start;
    if (room > left_) room = static_cast<SizeT>(left_);
    StreamError error = StreamError::None;
    while (dec_.dicPos == start) {
      if (unpack_ == 0) {
        // The output is complete but packed bytes remain, so the chunk's two sizes disagree.
        if (pack_ != 0) return StreamError::Data;
        if (!Header(&error)) return error;
      }
      SizeT want = room - (dec_.dicPos - start);
      if (want > unpack_) want = unpack_;
      if (!window_.Fill(&error)) return error;
      SizeT avail = window_.Available();
      if (stored_) {
        if (avail == 0) return StreamError::Truncated;
        SizeT n = avail < want ? avail : want;
        std::memcpy(dec_.dic + dec_.dicPos, window_.Data(), n);
        dec_.dicPos += n;
        // Stored bytes bypass LzmaDec, so its counters are advanced by hand; otherwise later
        // matches reaching back into them would fail its distance check. This test must come
        // before processedPos grows, or the subtraction could wrap.
        if (dec_.checkDicSize == 0 && dec_.prop.dicSize - dec_.processedPos <= n)
          dec_.checkDicSize = dec_.prop.dicSize;
        dec_.processedPos += static_cast<UInt32>(n);
        window_.pos += n;
        unpack_ -= static_cast<std::uint32_t>(n);
        continue;
      }
      // Input stops at the chunk's end, so LzmaDec cannot swallow the next header.
      SizeT inLen = avail < pack_ ? avail : pack_;
      ELzmaStatus status;
      SizeT before = dec_.dicPos;
      // LZMA_FINISH_END is for the call that can complete the chunk: the coded data must then be
      // able to end there. With ANY, a match may carry over the limit into the next call.
      SRes res = LzmaDec_DecodeToDic(&dec_, before + want, window_.Data(), &inLen,
                                     want == unpack_ ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
      window_.pos += inLen;
      pack_ -= static_cast<std::uint32_t>(inLen);
      SizeT made = dec_.dicPos - before;
      unpack_ -= static_cast<std::uint32_t>(made);
      if (res != SZ_OK) return StreamError::Data;
      if (made == 0 && inLen == 0)  // stuck: input ended, or the chunk's sizes lie
        return avail == 0 ? StreamError::Truncated : StreamError::Data;
    }
    left_ -= dec_.dicPos - start;
    return StreamError::None;
  }

  std::uint32_t unpack_ = 0, pack_ = 0;
  bool stored_ = false, needDic_ = true, needState_ = true, needProps_ = true;
};

}  // namespace

// Each pair of values doubles the size: 0 gives 2 << 11 = 4096, 24 gives 16 MiB and 25 gives 24
// MiB. 0 marks invalid properties, which Init rejects.
std::uint64_t Lzma2DictionarySize(const std::vector<std::uint8_t>& props) {
  if (props.size() != 1 || props[0] > 40) return 0;
  if (props[0] == 40) return 0xFFFFFFFFu;
  return static_cast<std::uint64_t>(2 | (props[0] & 1)) << (props[0] / 2 + 11);
}

std::unique_ptr<Stream> MakeLzma2Decoder(const std::vector<std::uint8_t>& props, std::unique_ptr<Stream> in,
                                         std::uint64_t outSize, StreamError* error) {
  std::unique_ptr<Lzma2Decoder> d(new Lzma2Decoder(std::move(in), outSize));
  *error = d->Init(props);
  if (*error != StreamError::None) return nullptr;
  return d;
}

}  // namespace sfxcore

namespace sfxcore {

// Offsets listed here suit a fresh Lzma2Decoder, which refuses to start on a chunk that keeps the
// dictionary. On false, *out may hold a partial list.
bool ScanLzma2Resets(InputFile& file, std::uint64_t packStart, std::uint64_t packSize, std::uint64_t unpackSize,
                     std::uint64_t minGap, std::vector<Lzma2Reset>* out) {
  out->clear();
  std::uint64_t pos = 0, unpack = 0;
  while (unpack < unpackSize) {
    std::uint8_t h[6];
    std::size_t got = 0;
    // Three bytes suffice for a stored chunk's header; the LZMA branch asks for five itself.
    if (pos >= packSize || !file.ReadAt(packStart + pos, h, 6, &got) || got < 3) return false;
    std::uint8_t c = h[0];
    std::uint64_t size, advance;
    bool reset;
    if (c == 1 || c == 2) {
      size = ((h[1] << 8) | h[2]) + 1u;
      advance = 3 + size;
      reset = c == 1;
    } else if (c >= 0x80 && got >= 5) {
      size = ((static_cast<std::uint32_t>(c & 0x1F) << 16) | (h[1] << 8) | h[2]) + 1u;
      unsigned mode = (c >> 5) & 3;
      // Header, optional property byte and packed data: mode 3 with size bytes 00 0F advances 6 +
      // 15 + 1 = 22.
      advance = (mode >= 2 ? 6u : 5u) + ((h[3] << 8) | h[4]) + 1u;
      reset = mode == 3;
    } else {
      return false;
    }
    // The gap counts from the last listed reset, not the last one seen: with minGap 100, resets at
    // 0, 60 and 120 list 0 and 120.
    if (reset && (out->empty() || unpack - out->back().unpackOffset >= minGap)) out->push_back({pos, unpack});
    pos += advance;
    unpack += size;
  }
  // The first chunk must itself reset the dictionary, or the start of the output would have no
  // entry point.
  return !out->empty() && out->front().unpackOffset == 0;
}

}  // namespace sfxcore
