#include "ui/Project.h"

#include <nlohmann/json.hpp>

namespace tarvelo::ui {

using nlohmann::json;

Project ReadProject(std::string_view text, const CodePage& page, const CodePage& pathPage) {
  // The whole text is checked first, so a key given twice is refused as
  // tarvelo-cli refuses it, unknown keys or not.
  pipeline::CheckJsonObject(text);
  json doc = json::parse(text);
  Project p;
  json unknown = json::object();
  for (auto it = doc.begin(); it != doc.end();) {
    if (pipeline::IsSettingsFileKey(it.key())) {
      ++it;
      continue;
    }
    unknown[it.key()] = it.value();
    it = doc.erase(it);
  }
  p.settings = pipeline::ParseSettingsJson(doc.dump(), page, pathPage, p.pipeline);
  p.unknownKeys = unknown.dump();
  return p;
}

std::string WriteProject(const Project& p, const CodePage& page, const CodePage& pathPage) {
  json doc = json::parse(pipeline::SettingsToJson(p.settings, p.pipeline, page, pathPage));
  const json unknown = json::parse(p.unknownKeys, nullptr, false);
  if (unknown.is_object())
    for (const auto& [key, value] : unknown.items())
      if (!doc.contains(key)) doc[key] = value;
  return doc.dump(2) + "\n";
}

}  // namespace tarvelo::ui
