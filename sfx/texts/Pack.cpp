#include "Pack.h"

#include <initializer_list>
#include <vector>

extern "C" {
#include "LzmaEnc.h"
}
#include "Unpack.h"

namespace sfxwords {
namespace {

void* Alloc(void*, size_t size) { return ::operator new(size); }
void Free(void*, void* p) { ::operator delete(p); }
ISzAlloc gAlloc = {Alloc, Free};

bool Encode(const std::string& raw, const CLzmaEncProps& props, std::string* out) {
  out->resize(raw.size() + raw.size() / 2 + 64);
  SizeT outSize = out->size();
  Byte header[LZMA_PROPS_SIZE];
  SizeT headerSize = sizeof header;
  SRes r = LzmaEncode(reinterpret_cast<Byte*>(out->data()), &outSize, reinterpret_cast<const Byte*>(raw.data()),
                      raw.size(), &props, header, &headerSize, 0, nullptr, &gAlloc, &gAlloc);
  out->resize(outSize);
  return r == SZ_OK;
}

void Try(const std::string& raw, unsigned lc, unsigned lp, unsigned pb, int fb, Packed* best) {
  CLzmaEncProps p;
  LzmaEncProps_Init(&p);
  p.level = 9;
  // The least that holds the whole text: the dictionary is the unpacked size.
  p.dictSize = 1 << 12;
  while (p.dictSize < raw.size() && p.dictSize < (1u << 24)) p.dictSize <<= 1;
  p.lc = static_cast<int>(lc);
  p.lp = static_cast<int>(lp);
  p.pb = static_cast<int>(pb);
  p.fb = fb;
  p.mc = 1 << 30;
  p.numThreads = 1;
  std::string out;
  if (Encode(raw, p, &out) && (best->data.empty() || out.size() < best->data.size()))
    *best = Packed{lc, lp, pb, std::move(out)};
}

}  // namespace

Packed Pack(const std::string& raw, bool thorough) {
  Packed best;
  if (!thorough) {
    for (unsigned lc : {0u, 1u, 3u}) Try(raw, lc, 0, 0, 273, &best);
    return best;
  }
  // A smaller lc + lp wins a tie, as it needs less state in the module.
  for (unsigned lcp = 0; lcp <= 4; ++lcp)
    for (unsigned lp = 0; lp <= lcp; ++lp)
      for (unsigned pb = 0; pb <= 4; ++pb)
        for (int fb : {5, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 273}) Try(raw, lcp - lp, lp, pb, fb, &best);
  return best;
}

bool UnpacksTo(const Packed& packed, const std::string& raw) {
  if (packed.data.empty() || packed.lc + packed.lp > 4) return false;
  std::string back(raw.size(), '\0');
  std::vector<unsigned short> probs(ProbsFor(packed.lc, packed.lp));
  return Unpack(reinterpret_cast<const unsigned char*>(packed.data.data()), packed.data.size(), packed.lc, packed.lp,
                packed.pb, back.data(), back.size(), probs.data()) &&
         back == raw;
}

}  // namespace sfxwords
