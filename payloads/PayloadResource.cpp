#include "payloads/PayloadResource.h"

#include <algorithm>
#include <cstring>

namespace tarvelo {
namespace {

const PayloadEntry* FindPayload(std::string_view name) {
  for (std::size_t i = 0; i < kEmbeddedPayloadCount; ++i)
    if (name == kEmbeddedPayloads[i].name) return &kEmbeddedPayloads[i];
  return nullptr;
}

}  // namespace

PayloadResource::PayloadResource(std::string_view name) {
  const PayloadEntry* e = FindPayload(name);
  if (!e) throw PayloadMissing("the program carries no payload " + std::string(name));
  data_ = e->begin;
  size_ = static_cast<std::size_t>(e->end - e->begin);
}

std::size_t PayloadResource::Read(void* buffer, std::size_t size) {
  std::size_t n = std::min(size, size_ - pos_);
  if (n) std::memcpy(buffer, data_ + pos_, n);
  pos_ += n;
  return n;
}

}  // namespace tarvelo
