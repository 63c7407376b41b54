#pragma once
#include <stdexcept>

namespace tarvelo::rsrc {

// Malformed or unsupported input; the message says what and where.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tarvelo::rsrc
