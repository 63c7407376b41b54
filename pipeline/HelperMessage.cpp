#include "pipeline/HelperMessage.h"

namespace tarvelo::pipeline {

std::string WholeMessage(const std::string& text, const std::string& fallback) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // 7zz redraws its progress with backspaces and carriage returns: the text after the last one stands.
    if (std::size_t cr = line.find_last_of("\r\b"); cr != std::string::npos) {
      std::size_t stop = line.find_last_not_of("\r\b");
      line = stop == std::string::npos || stop < cr ? line.substr(0, line.find_first_of("\r\b")) : line.substr(cr + 1);
    }
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    std::size_t last = line.find_last_not_of(" \t");
    // "System ERROR:" then its cause reads as one sentence.
    if (!out.empty()) out += out.back() == ':' ? " " : "; ";
    out += line.substr(first, last - first + 1);
  }
  return out.empty() ? fallback : out;
}

}  // namespace tarvelo::pipeline
