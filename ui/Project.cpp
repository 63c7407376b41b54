#include "ui/Project.h"

#include <nlohmann/json.hpp>

namespace tarvelo::ui {
namespace {

using nlohmann::json;

bool Known(const std::string& key) {
  for (const char* name : {"FromDir", "Level", "SignPkcs12", "SignPasswordFile", "TimestampUrls"})
    if (key == name) return true;
  for (const SettingsField& f : kSettingsFields)
    if (key == f.name) return true;
  for (const cli::VersionField& f : cli::kVersionFields)
    if (key == f.name) return true;
  return false;
}

}  // namespace

Project ReadProject(std::string_view text, const CodePage& page, const CodePage& pathPage) {
  // The settings reader gives the exact error for a text that is no JSON
  // object (or names a key twice); only then are the unknown keys taken out.
  json doc = json::parse(text, nullptr, false);
  Project p;
  if (!doc.is_object()) {
    p.settings = cli::ParseSettingsJson(text, page, pathPage, p.pipeline);
    throw cli::SettingsError("expected a JSON object");
  }
  json unknown = json::object();
  for (auto it = doc.begin(); it != doc.end();) {
    if (Known(it.key())) {
      ++it;
      continue;
    }
    unknown[it.key()] = it.value();
    it = doc.erase(it);
  }
  // Duplicate keys were merged by the parse above: the reader sees the text
  // itself first, so a key given twice is refused as tarvelo-cli refuses it.
  if (unknown.empty()) {
    p.settings = cli::ParseSettingsJson(text, page, pathPage, p.pipeline);
  } else {
    p.settings = cli::ParseSettingsJson(doc.dump(), page, pathPage, p.pipeline);
  }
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
