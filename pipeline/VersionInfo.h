#pragma once
// The installer's own version information, in place of the module's.
#include <cstdint>
#include <string>

#include "rsrc/ResourceEditor.h"

namespace tarvelo::pipeline {

// The string table's texts, UTF-8; an empty one is left out.
struct VersionFields {
  std::string ProductName, ProductVersion, FileVersion, CompanyName, FileDescription, LegalCopyright,
      OriginalFilename;
  bool Any() const;
  bool operator==(const VersionFields&) const = default;
};

struct VersionField {
  const char* name;
  std::string VersionFields::*member;
};
inline constexpr VersionField kVersionFields[] = {
    {"ProductName", &VersionFields::ProductName},
    {"ProductVersion", &VersionFields::ProductVersion},
    {"FileVersion", &VersionFields::FileVersion},
    {"CompanyName", &VersionFields::CompanyName},
    {"FileDescription", &VersionFields::FileDescription},
    {"LegalCopyright", &VersionFields::LegalCopyright},
    {"OriginalFilename", &VersionFields::OriginalFilename},
};

// "1", "1.2", "1.2.3" or "1.2.3.4", each part 0 to 65535; missing parts are 0.
// False for anything else.
bool ParseVersionNumber(const std::string& text, std::uint16_t out[4]);

// Throws std::invalid_argument naming the field whose number does not parse.
void CheckVersionNumbers(const VersionFields& fields);

// The resource for `fields`, dated `unixTime`. A missing FileVersion or
// ProductVersion takes the other's numbers.
rsrc::VersionInfo MakeVersionInfo(const VersionFields& fields, std::int64_t unixTime);

}  // namespace tarvelo::pipeline
