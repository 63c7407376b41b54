#pragma once
// Reads a create request from a JSON object whose keys are the record's field
// names; a field left out keeps the main window's default.
#include <stdexcept>
#include <string>
#include <string_view>

#include "config/CodePage.h"
#include "config/InstallerSettings.h"

namespace tarvelo::cli {

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Texts are converted from UTF-8 to `page`; the four file paths are file
// system names and go to `pathPage` (the locale's) instead. Every error names
// the field and the cause.
InstallerSettings ParseSettingsJson(std::string_view json, const CodePage& page, const CodePage& pathPage);

}  // namespace tarvelo::cli
