#include "cli/Build.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <string>

#include "cli/Preflight.h"
#include "cli/Steps.h"
#include "cli/VersionInfo.h"
#include "cli/Words.h"
#include "output/Assembly.h"
#include "output/FileIo.h"
#include "output/IconStep.h"
#include "output/InstallerCheck.h"
#include "rsrc/ResourceEditor.h"

namespace tarvelo::cli {

void Build::Stage() {
  if (!request_.Staged()) return;
  staging_.emplace(request_.settings.SfxFile);
  work_.SfxFile = staging_->Path(Staging::kInstaller);
}

void Build::Pack(const std::optional<ScannedFolder>& scanned) {
  const std::string& folder = request_.pipeline.FromDir;
  if (folder.empty()) return;
  work_.ArchiveFile = staging_->Path(Staging::kArchive);
  progress_.Step(Word(Say::Packing), folder);
  PackScanned(folder, *scanned, staging_->Path(Staging::kTree), work_.ArchiveFile, request_.pipeline.Level,
              request_.epoch, [&](int percent) { progress_.Percent(percent); });
  progress_.Finish();
}

// A folder's archive and a named one take the same way from here.
void Build::CheckInstaller() const {
  if (auto problem = tarvelo::CheckInstaller(work_)) throw StepError(kExitFailed, problem->message);
}

void Build::Assemble() {
  const unsigned long long archiveBytes = FileBytes(work_.ArchiveFile);
  unsigned long long copied = 0;
  progress_.Step(Word(Say::Writing));
  AssembleInstaller(work_, [](const AnsiText&) {}, [&] {
    copied += kArchiveChunk;
    if (archiveBytes > 0) progress_.Percent(static_cast<int>(std::min(copied, archiveBytes) * 100 / archiveBytes));
  });
  progress_.Finish();
}

void Build::PutIcon() {
  if (work_.IconFileName.empty()) return;
  // Unlike the window, a script waits for the editor: it needs the finished file.
  IconStepOutcome icon;
  try {
    progress_.Step(Word(Say::PuttingIcon));
    icon = ReplaceIconAndWait(work_, [](const AnsiText&) {});
  } catch (const std::exception& e) {
    icon.result = IconStepResult::EditorNotStarted;
    icon.detail = e.what();
  }
  progress_.Finish();
  if (icon.result == IconStepResult::Replaced) return;
  std::string detail = icon.detail.empty() ? std::string("the icon file is gone") : icon.detail;
  throw StepError(kExitFailed, request_.Staged() ? "the icon could not be replaced, nothing was written: " + detail
                                                 : "the installer " + request_.settings.SfxFile +
                                                       " was written, but its icon could not be replaced: " + detail);
}

void Build::PutVersion() {
  if (!request_.pipeline.Version.Any()) return;
  progress_.Step(Word(Say::PuttingVersion));
  std::string data;
  try {
    data = rsrc::BuildVersionInfo(MakeVersionInfo(request_.pipeline.Version, request_.epoch.value_or(std::time(nullptr))));
  } catch (const std::exception& e) {
    throw StepError(kExitVersionFailed, std::string("cannot make the version information: ") + e.what());
  }
  const std::string dataFile = staging_->Path(Staging::kVersion);
  File out = File::CreateForWriting(dataFile);
  out.WriteAll(data.data(), data.size());
  out.Close();
  IconStepOutcome done = ReplaceVersionAndWait(work_, dataFile);
  if (done.result != IconStepResult::Replaced)
    throw StepError(kExitVersionFailed, "the version information could not be put in: " + done.detail);
}

void Build::Sign() {
  if (!request_.sign) return;
  progress_.Step(Word(Say::Signing));
  SignRequest sign = *request_.sign;
  sign.signingTime = request_.epoch;
  SignFile(sign, work_.SfxFile, staging_->Path(Staging::kSigned));
}

// The signed copy, when there is one, is what becomes the installer.
void Build::Publish() {
  staging_->Publish(request_.sign ? staging_->Path(Staging::kSigned) : work_.SfxFile);
}

}  // namespace tarvelo::cli
