#include "Unpack.h"

#include <cstring>

extern "C" {
#include "LzmaDec.h"
}

namespace sfxwords {

bool Unpack(const unsigned char* in, std::size_t inSize, unsigned lc, unsigned lp, unsigned pb, char* out,
            std::size_t size, unsigned short* probs) {
  // The state is filled in by hand: LzmaDec_AllocateProbs would want an
  // allocator and a props header, which the packed texts do without.
  CLzmaDec dec;
  dec.prop.lc = lc;
  dec.prop.lp = lp;
  dec.prop.pb = pb;
  dec.prop.dicSize = static_cast<UInt32>(size);
  dec.probs = probs;
  dec.numProbs = static_cast<UInt32>(ProbsFor(lc, lp));
  dec.dic = reinterpret_cast<Byte*>(out);
  dec.dicBufSize = size;
  LzmaDec_Init(&dec);
  SizeT used = inSize;
  ELzmaStatus status;
  if (LzmaDec_DecodeToDic(&dec, size, in, &used, LZMA_FINISH_END, &status) == SZ_OK && dec.dicPos == size &&
      used == inSize && status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK)
    return true;
  std::memset(out, 0, size);
  return false;
}

}  // namespace sfxwords
