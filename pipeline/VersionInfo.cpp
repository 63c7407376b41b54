#include "pipeline/VersionInfo.h"

#include <stdexcept>

namespace tarvelo::pipeline {

bool VersionFields::Any() const {
  for (const VersionField& f : kVersionFields)
    if (!(this->*f.member).empty()) return true;
  return false;
}

bool ParseVersionNumber(const std::string& text, std::uint16_t out[4]) {
  std::uint16_t parts[4] = {};
  int count = 0;
  std::size_t i = 0;
  while (true) {
    if (count == 4 || i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    std::uint32_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      v = v * 10 + static_cast<std::uint32_t>(text[i++] - '0');
      if (v > 0xffff) return false;
    }
    parts[count++] = static_cast<std::uint16_t>(v);
    if (i == text.size()) break;
    if (text[i++] != '.') return false;
  }
  for (int k = 0; k < 4; ++k) out[k] = parts[k];
  return true;
}

void CheckVersionNumbers(const VersionFields& fields) {
  std::uint16_t ignored[4];
  for (const VersionField& f : {kVersionFields[1], kVersionFields[2]}) {
    const std::string& text = fields.*f.member;
    if (!text.empty() && !ParseVersionNumber(text, ignored))
      throw std::invalid_argument(std::string("field ") + f.name + ": \"" + text +
                                  "\" is not a version number (1 to 4 numbers 0-65535 with dots, e.g. 1.2.3.4)");
  }
}

rsrc::VersionInfo MakeVersionInfo(const VersionFields& fields, std::int64_t unixTime) {
  CheckVersionNumbers(fields);
  rsrc::VersionInfo info;
  const std::string& file = fields.FileVersion.empty() ? fields.ProductVersion : fields.FileVersion;
  const std::string& product = fields.ProductVersion.empty() ? fields.FileVersion : fields.ProductVersion;
  if (!file.empty()) ParseVersionNumber(file, info.fileVersion);
  if (!product.empty()) ParseVersionNumber(product, info.productVersion);
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  if (unixTime > -kSecondsFrom1601To1970)
    info.fileDate = static_cast<std::uint64_t>(unixTime + kSecondsFrom1601To1970) * 10000000u;
  for (const VersionField& f : kVersionFields)
    if (!(fields.*f.member).empty()) info.strings.emplace_back(f.name, fields.*f.member);
  return info;
}

}  // namespace tarvelo::pipeline
