#pragma once
// A tarvelo-cli request, and the installer made from it once the pre-flight
// passed: one step at a time, each throwing StepError with the exit code the
// run ends with.
#include <optional>

#include "cli/FromDir.h"
#include "cli/Progress.h"
#include "cli/SettingsJson.h"
#include "cli/Signing.h"
#include "cli/Staging.h"
#include "config/InstallerSettings.h"

namespace tarvelo::cli {

// Everything the request asks for, read and checked before a file is touched.
struct Request {
  InstallerSettings settings;
  PipelineSettings pipeline;
  std::optional<SignRequest> sign;
  std::optional<long long> epoch;  // SOURCE_DATE_EPOCH; read for the build steps only
  // A step beyond the window's: the installer is made aside and renamed into place.
  bool Staged() const { return !pipeline.FromDir.empty() || pipeline.Version.Any() || sign.has_value(); }
};

// The steps in the order a run takes them. A staged request ends with
// PutVersion, Sign and Publish; any other is finished after PutIcon. The
// staging folder, and whatever is in it, goes with the Build.
class Build {
 public:
  Build(const Request& request, bool quiet) : request_(request), work_(request.settings), progress_(quiet) {}
  Build(const Build&) = delete;
  Build& operator=(const Build&) = delete;

  // A staged request's steps work in a temporary folder beside the output.
  void Stage();
  // The folder the pre-flight scanned, packed into the staging folder.
  void Pack(const std::optional<ScannedFolder>& scanned);
  // What the module could never install is refused before the output is touched.
  void CheckInstaller() const;
  void Assemble();
  void PutIcon();
  void PutVersion();
  void Sign();
  void Publish();

 private:
  const Request& request_;
  // What the steps work on: the request's settings, or their copy aimed at
  // the staging folder.
  InstallerSettings work_;
  std::optional<Staging> staging_;
  Progress progress_;
};

}  // namespace tarvelo::cli
