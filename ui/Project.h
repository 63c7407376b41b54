#pragma once
// The window's project file: the JSON object tarvelo-cli --settings reads.
// Keys the window does not know (a newer version's, a user's note) are kept
// aside and written back, so that saving never loses them.
#include <string>
#include <string_view>

#include "pipeline/SettingsJson.h"
#include "config/CodePage.h"
#include "config/InstallerSettings.h"

namespace tarvelo::ui {

struct Project {
  InstallerSettings settings;
  pipeline::PipelineSettings pipeline;
  std::string unknownKeys = "{}";  // a JSON object: the keys tarvelo-cli's reader does not know
};

// Reads `json` as tarvelo-cli does, except that unknown keys are kept instead
// of refused. Throws pipeline::SettingsError naming the field at fault.
Project ReadProject(std::string_view json, const CodePage& page, const CodePage& pathPage);

// The project as tarvelo-cli reads it back: every field written out, the
// unknown keys added.
std::string WriteProject(const Project& project, const CodePage& page, const CodePage& pathPage);

}  // namespace tarvelo::ui
