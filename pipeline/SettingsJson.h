#pragma once
// Reads a create request from a JSON object whose keys are the record's field
// names. A field left out takes its row's default (NonEmptyDefaults), and a
// text left out is empty: the module's own, in the end user's language. The
// window's Chinese default texts are the window's only.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipeline/FromDir.h"
#include "pipeline/VersionInfo.h"
#include "config/CodePage.h"
#include "config/InstallerSettings.h"
#include "config/SettingsFields.h"

namespace tarvelo::pipeline {

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Texts are converted from UTF-8 to `page`; the four file paths are file
// system names and go to `pathPage` (the locale's) instead. Every error names
// the field and the cause.
InstallerSettings ParseSettingsJson(std::string_view json, const CodePage& page, const CodePage& pathPage);

// The fields of tarvelo-cli's build steps, beside the record's.
struct PipelineSettings {
  std::string FromDir;  // a file system name, like the record's paths
  int Level = kDefaultLevel;
  VersionFields Version;
  // Signing: the certificate and the password file (file system names; never
  // the password itself) and the time-stamp authorities. Written only when set.
  std::string SignPkcs12, SignPasswordFile;
  std::vector<std::string> TimestampUrls;
  bool operator==(const PipelineSettings&) const = default;
};

// As above, and the build steps' fields (FromDir, Level and the version
// fields) go to `pipeline`.
InstallerSettings ParseSettingsJson(std::string_view json, const CodePage& page, const CodePage& pathPage,
                                    PipelineSettings& pipeline);
// As above with the fields of `fields`, into `settings`: a record that holds
// more than those fields name keeps the rest.
void ParseSettingsJson(std::string_view json, const CodePage& page, const CodePage& pathPage,
                       PipelineSettings& pipeline, SettingsFields fields, InstallerSettings& settings);

// Whether the readers above take `key` at the top level of a settings file:
// a row of the table, a version field or a field of the build steps.
bool IsSettingsFileKey(std::string_view key);

// Throws SettingsError, as the readers above would, unless `json` is one
// JSON object that names no key twice at any depth.
void CheckJsonObject(std::string_view json);

// A --version-info file: a JSON object of version fields only; those it holds
// replace the ones in `fields`.
void ParseVersionInfoJson(std::string_view json, VersionFields& fields);

// Every field of both records as one JSON object that ParseSettingsJson reads
// back to the same records (texts and paths converted back to UTF-8).
std::string SettingsToJson(const InstallerSettings& settings, const PipelineSettings& pipeline, const CodePage& page,
                           const CodePage& pathPage, SettingsFields fields = kSettingsFields);

// The names `fields` give a settings file, for the help: words filled into
// lines of at most `width` columns, each indented by `indent` spaces.
std::string SettingsFieldList(SettingsFields fields, std::size_t indent, std::size_t width);

// The fields a settings file may leave out whose default is not empty, false
// or 0, in the table's order and then Level and Languages, each with its
// default as the file writes it: {"Display", "true"}, ...
std::vector<std::pair<std::string, std::string>> NonEmptyDefaults(SettingsFields fields);

// The help's sentence on fields left out: "A field left out is empty, false
// or 0, except Display (true), ..."
std::string LeftOutSentence(SettingsFields fields);

// `text`'s words filled into lines of at most `width` columns, each indented
// by `indent` spaces.
std::string FillLines(std::string_view text, std::size_t indent, std::size_t width);

}  // namespace tarvelo::pipeline
