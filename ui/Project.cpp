#include "ui/Project.h"

#include <nlohmann/json.hpp>

namespace tarvelo::ui {
namespace {

using nlohmann::json;

bool Known(const std::string& key) {
  for (const char* name : {"FromDir", "Level", "SignPkcs12", "SignPasswordFile", "TimestampUrls", "Languages"})
    if (key == name) return true;
  for (const SettingsField& f : kSettingsFields)
    if (key == f.name) return true;
  for (const cli::VersionField& f : cli::kVersionFields)
    if (key == f.name) return true;
  return false;
}

}  // namespace

Project ReadProject(std::string_view text, const CodePage& page, const CodePage& pathPage) {
  // The whole text is checked first, so a key given twice is refused as
  // tarvelo-cli refuses it, unknown keys or not.
  cli::CheckJsonObject(text);
  json doc = json::parse(text);
  Project p;
  json unknown = json::object();
  for (auto it = doc.begin(); it != doc.end();) {
    if (Known(it.key())) {
      ++it;
      continue;
    }
    unknown[it.key()] = it.value();
    it = doc.erase(it);
  }
  p.settings = cli::ParseSettingsJson(doc.dump(), page, pathPage, p.pipeline);
  p.unknownKeys = unknown.dump();
  return p;
}

std::string WriteProject(const Project& p, const CodePage& page, const CodePage& pathPage) {
  json doc = json::parse(cli::SettingsToJson(p.settings, p.pipeline, page, pathPage));
  const json unknown = json::parse(p.unknownKeys, nullptr, false);
  if (unknown.is_object())
    for (const auto& [key, value] : unknown.items())
      if (!doc.contains(key)) doc[key] = value;
  return doc.dump(2) + "\n";
}

}  // namespace tarvelo::ui
