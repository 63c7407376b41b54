#pragma once
// One build request, as both faces fill it: the window from its fields,
// tarvelo-cli from its options and files. The pre-flight checks it whole and
// the pipeline carries it out; neither face keeps checks of its own.
#include <optional>
#include <string>
#include <vector>

#include "pipeline/SettingsJson.h"
#include "pipeline/Steps.h"
#include "config/CodePage.h"
#include "config/InstallerSettings.h"
#include "pipeline/Signing.h"
#include "output/Sentences.h"

namespace tarvelo::pipeline {

// The exit codes of tarvelo-cli, one per kind of failure (pipeline/Steps.h);
// the window shows the words only.
using pipeline::kExitDone;
using pipeline::kExitFailed;
using pipeline::kExitPackFailed;
using pipeline::kExitSignFailed;
using pipeline::kExitToolMissing;
using pipeline::kExitUsage;
using pipeline::kExitVersionFailed;
using pipeline::StepError;

// The part of the request a problem is about: the window puts the focus on its field.
enum class Field {
  Settings,      // the settings file, or a setting (Problem::setting names it)
  Archive,
  Folder,
  Output,
  Icon,
  Editor,
  Version,       // the version file or fields
  Certificate,
  PasswordFile,
  Tools,         // a helper program that is not installed
};

struct Problem {
  int exitCode = kExitFailed;
  Field field = Field::Settings;
  std::string message;  // UTF-8 in the request's language; a list goes on indented lines
  std::string setting;  // Field::Settings: the settings field at fault, when one is
};

class Problems {
 public:
  void Add(int exitCode, Field field, std::string message, std::string setting = {}) {
    list_.push_back({exitCode, field, std::move(message), std::move(setting)});
  }
  void Add(Problem p) { list_.push_back(std::move(p)); }
  bool Empty() const { return list_.empty(); }
  const std::vector<Problem>& List() const { return list_; }
  // The run ends with the first problem's code.
  int ExitCode() const { return list_.empty() ? kExitDone : list_.front().exitCode; }

 private:
  std::vector<Problem> list_;
};

struct BuildRequest {
  // The installer's settings; ArchiveFile, SfxFile, IconFileName and
  // ResHackerExeFile are file system names in `pathPage`.
  InstallerSettings settings;
  pipeline::PipelineSettings pipeline;  // FromDir, Level, the version fields
  std::optional<SignRequest> sign;
  std::optional<long long> epoch;  // SOURCE_DATE_EPOCH
  bool allowEmpty = false;         // an empty folder makes an installer
  // The files the request was read from: never to be written over.
  std::string settingsFile, versionFile;
  // What was found wrong while the request was filled (a settings file that
  // does not parse): the pre-flight reports it with everything else.
  Problems found;
  Language language = Language::English;
  // The code page of the paths, to show them in a message.
  CodePage pathPage{"UTF-8"};

  bool Packs() const { return !pipeline.FromDir.empty(); }
  // The resource editor runs: for the icon or the version information.
  bool Edits() const { return !settings.IconFileName.empty() || pipeline.Version.Any(); }
  // A path in the message's UTF-8.
  std::string Shown(const std::string& path) const;
};

}  // namespace tarvelo::pipeline
