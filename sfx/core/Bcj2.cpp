// BCJ2: x86 code split by the encoder into four streams -- the main bytes,
// CALL targets, JMP/Jcc targets and a range-coded flag per branch opcode
// saying whether its target was moved out.
#include "Internal.h"

namespace sfxcore {
namespace {

// Small bounded reader over one input stream.
struct Source {
  std::unique_ptr<Stream> in;
  Buffer buf;
  std::size_t pos = 0, end = 0;

  bool Init(std::size_t size) { return buf.Allocate(size); }
  // Next byte; false at the end of the stream or on error (*error).
  bool Next(std::uint8_t* b, StreamError* error) {
    if (pos == end) {
      std::size_t n = 0;
      StreamError e = in->Read(buf.data(), buf.size(), &n);
      if (e != StreamError::None) {
        *error = e;
        return false;
      }
      if (n == 0) {
        *error = StreamError::Truncated;
        return false;
      }
      pos = 0;
      end = n;
    }
    *b = buf.data()[pos++];
    return true;
  }
};

class Bcj2Decoder : public Stream {
 public:
  Bcj2Decoder(std::vector<std::unique_ptr<Stream>> inputs, std::uint64_t outSize) : left_(outSize) {
    for (int i = 0; i < 4; ++i) src_[i].in = std::move(inputs[i]);
    for (auto& p : probs_) p = kTotal >> 1;
  }
  bool Init() {
    return src_[0].Init(1 << 16) && src_[1].Init(1 << 14) && src_[2].Init(1 << 14) && src_[3].Init(1 << 14);
  }

  StreamError Read(std::uint8_t* out, std::size_t size, std::size_t* got) override {
    *got = 0;
    StreamError error = StreamError::None;
    if (!started_) {
      started_ = true;
      for (int i = 0; i < 5; ++i) {
        std::uint8_t b;
        if (!src_[3].Next(&b, &error)) return StreamError::Data;
        code_ = (code_ << 8) | b;
      }
    }
    std::size_t n = 0;
    while (n < size) {
      if (pendPos_ < pendEnd_) {
        out[n++] = pend_[pendPos_++];
        continue;
      }
      if (left_ == 0) break;
      // Copy main bytes up to and including the next branch opcode.
      Source& m = src_[0];
      if (m.pos == m.end) {
        std::uint8_t first;
        if (!m.Next(&first, &error)) return error == StreamError::Truncated ? StreamError::Data : error;
        --m.pos;
      }
      const std::uint8_t* p = m.buf.data() + m.pos;
      std::size_t avail = m.end - m.pos;
      std::size_t limit = size - n;
      if (limit > avail) limit = avail;
      if (limit > left_) limit = static_cast<std::size_t>(left_);
      std::size_t i = 0;
      bool branch = false;
      std::uint8_t prev = prev_, before = 0;
      while (i < limit) {
        std::uint8_t b = p[i++];
        if ((b & 0xFE) == 0xE8 || (prev == 0x0F && (b & 0xF0) == 0x80)) {
          branch = true;
          before = prev;
          prev = b;
          break;
        }
        prev = b;
      }
      std::memcpy(out + n, p, i);
      n += i;
      m.pos += i;
      left_ -= i;
      outPos_ += static_cast<std::uint32_t>(i);
      prev_ = prev;
      if (!branch || left_ == 0) continue;
      std::uint8_t b = prev;
      std::uint16_t* prob = b == 0xE8 ? &probs_[before] : (b == 0xE9 ? &probs_[256] : &probs_[257]);
      int bit;
      if (!Bit(prob, &bit)) return StreamError::Data;
      if (bit == 0) continue;
      Source& t = src_[b == 0xE8 ? 1 : 2];
      std::uint32_t v = 0;
      for (int k = 0; k < 4; ++k) {
        std::uint8_t c;
        if (!t.Next(&c, &error)) return error == StreamError::Truncated ? StreamError::Data : error;
        v = (v << 8) | c;
      }
      std::uint32_t dest = v - (outPos_ + 4);
      pend_[0] = static_cast<std::uint8_t>(dest);
      pend_[1] = static_cast<std::uint8_t>(dest >> 8);
      pend_[2] = static_cast<std::uint8_t>(dest >> 16);
      pend_[3] = static_cast<std::uint8_t>(dest >> 24);
      pendPos_ = 0;
      pendEnd_ = left_ < 4 ? static_cast<unsigned>(left_) : 4;
      left_ -= pendEnd_;
      outPos_ += 4;
      prev_ = pend_[3];
    }
    *got = n;
    return StreamError::None;
  }

 private:
  static constexpr std::uint32_t kTotal = 1u << 11;

  bool Bit(std::uint16_t* prob, int* bit) {
    if (range_ < (1u << 24)) {
      std::uint8_t b;
      StreamError e;
      if (!src_[3].Next(&b, &e)) return false;
      range_ <<= 8;
      code_ = (code_ << 8) | b;
    }
    std::uint32_t bound = (range_ >> 11) * *prob;
    if (code_ < bound) {
      range_ = bound;
      *prob = static_cast<std::uint16_t>(*prob + ((kTotal - *prob) >> 5));
      *bit = 0;
    } else {
      range_ -= bound;
      code_ -= bound;
      *prob = static_cast<std::uint16_t>(*prob - (*prob >> 5));
      *bit = 1;
    }
    return true;
  }

  Source src_[4];
  std::uint16_t probs_[258];
  std::uint64_t left_;
  std::uint32_t outPos_ = 0, range_ = 0xFFFFFFFFu, code_ = 0;
  std::uint8_t prev_ = 0;
  std::uint8_t pend_[4] = {};
  unsigned pendPos_ = 0, pendEnd_ = 0;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<Stream> MakeBcj2Decoder(std::vector<std::unique_ptr<Stream>> inputs, std::uint64_t outSize,
                                        StreamError* error) {
  std::unique_ptr<Bcj2Decoder> d(new Bcj2Decoder(std::move(inputs), outSize));
  if (!d->Init()) {
    *error = StreamError::Memory;
    return nullptr;
  }
  return d;
}

}  // namespace sfxcore
