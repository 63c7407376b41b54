#include "Unpack.h"

#include <cstring>

extern "C" {
#include "LzmaDec.h"
}

namespace sfxwords {

bool Unpack(const unsigned char* in, std::size_t inSize, unsigned lc, unsigned lp, unsigned pb, char* out,
            std::size_t size, unsigned short* probs) {
  // The state is filled in by hand: LzmaDec_AllocateProbs would want an
  // allocator and a props header, which the packed texts do without
  // (numProbs matters only to it).
  CLzmaDec dec = {};
  dec.prop.lc = lc;
  dec.prop.lp = lp;
  dec.prop.pb = pb;
  dec.prop.dicSize = static_cast<UInt32>(size);
  dec.probs = probs;
  dec.dic = reinterpret_cast<Byte*>(out);
  dec.dicBufSize = size;
  LzmaDec_Init(&dec);
  // Short or damaged input stops early or fails: only a full output counts.
  ELzmaStatus status;
  if (LzmaDec_DecodeToDic(&dec, size, in, &inSize, LZMA_FINISH_END, &status) == SZ_OK && dec.dicPos == size)
    return true;
  std::memset(out, 0, size);
  return false;
}

}  // namespace sfxwords
