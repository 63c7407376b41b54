#pragma once
// Payloads are files built into the executable at link time and read back by
// name as byte streams.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvelo {

// The names are the ones payloads/CMakeLists.txt gives.
inline constexpr const char* kPayloadModule = "module";                   // tarvelo-sfx.exe
inline constexpr const char* kPayloadResourceEditor = "resource_editor";  // tarvelo-rsrc

class PayloadMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PayloadResource {
 public:
  // Throws PayloadMissing when the executable carries no payload of that name.
  explicit PayloadResource(std::string_view name);

  // Copies up to size bytes into buffer; 0 at the end.
  std::size_t Read(void* buffer, std::size_t size);
  std::size_t Size() const { return size_; }

 private:
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
};

// The table the build generates: one entry per embedded payload.
struct PayloadEntry {
  const char* name;
  const unsigned char* begin;
  const unsigned char* end;
};
extern const PayloadEntry kEmbeddedPayloads[];
extern const std::size_t kEmbeddedPayloadCount;

}  // namespace tarvelo
