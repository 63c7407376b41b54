#include "pipeline/Pipeline.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <exception>
#include <string>

#include "pipeline/FromDir.h"
#include "pipeline/Staging.h"
#include "pipeline/VersionInfo.h"
#include "output/Assembly.h"
#include "output/IconStep.h"
#include "output/InstallerCheck.h"
#include "payloads/PayloadResource.h"
#include "platform/File.h"
#include "rsrc/ResourceEditor.h"

namespace tarvelo::pipeline {
namespace {

// The steps in the order a run takes them; the staging folder, and whatever
// is in it, goes with the Run.
class Run {
 public:
  Run(const BuildRequest& request, PreflightResult& checked, const PipelineView& view)
      : r_(request), checked_(checked), view_(view), work_(request.settings), lang_(request.language) {}

  void All() {
    FindEditor();
    Stage();
    Pack();
    CheckInstaller();
    Assemble();
    PutIcon();
    PutVersion();
    Sign();
    Publish();
  }

 private:
  std::string Say(const char* en, const char* zh, std::initializer_list<std::string> args = {}) const {
    return tarvelo::Say(lang_, en, zh, args);
  }
  std::string Shown(const std::string& path) const { return r_.Shown(path); }
  [[noreturn]] void Fail(int code, const std::string& message) const { throw StepError(code, message); }

  void StopIfCancelled() const {
    if (view_.cancelled && view_.cancelled()) throw Cancelled();
  }
  void Begin(Stage stage, const std::string& detail = {}) const {
    StopIfCancelled();
    if (view_.step) view_.step(stage, detail);
  }
  void Percent(int percent) const {
    if (view_.percent) view_.percent(percent);
    StopIfCancelled();
  }
  // Inside a step that has no percent to give yet (the staging of a folder):
  // the window answers, and a cancel stops the step.
  void Checkpoint() const {
    if (view_.pump) view_.pump();
    StopIfCancelled();
  }
  void Done() const {
    if (view_.stepDone) view_.stepDone();
  }
  void Status(const BuildStatus& status) const {
    if (view_.status) view_.status(status);
  }

  // A failure of the file layer in the request's words.
  std::string IoWords(const platform::FileError& e) const {
    if (lang_ == Language::English || e.err() == 0) return e.what();
    return Shown(e.path()) + "（" + SystemWords(lang_, e.err()) + "）";
  }

  // Unpacked now if it must be, so that an unwritable data folder shows before the packing.
  void FindEditor() {
    if (!r_.Edits()) return;
    try {
      work_.ResHackerExeFile = EditorFor(r_.settings);
    } catch (const platform::FileError& e) {
      Fail(kExitFailed, Say("%1", "无法解出资源编辑器：%1（可以指定自己的 ResHacker，或把 XDG_DATA_HOME 设为可写的文件夹）",
                            {IoWords(e)}));
    } catch (const std::exception& e) {
      Fail(kExitFailed, Say("cannot unpack the resource editor: %1", "无法解出资源编辑器：这个程序没有携带它", {e.what()}));
    }
  }

  void Stage() {
    StopIfCancelled();
    try {
      staging_.emplace(r_.settings.SfxFile);
    } catch (const StepError& e) {
      const int err = errno;
      Fail(kExitFailed, Say("%1", "无法在自解压文件旁边创建临时文件夹：%2（%3）",
                            {e.what(), Shown(r_.settings.SfxFile), SystemWords(lang_, err)}));
    }
    work_.SfxFile = staging_->Path(pipeline::Staging::kInstaller);
  }

  void Pack() {
    if (!r_.Packs()) return;
    const std::string& folder = r_.pipeline.FromDir;
    work_.ArchiveFile = staging_->Path(pipeline::Staging::kArchive);
    Begin(Stage::Packing, folder);
    try {
      pipeline::PackScanned(folder, *checked_.scanned, staging_->Path(pipeline::Staging::kTree), work_.ArchiveFile,
                       r_.pipeline.Level, r_.epoch, [&](int percent) { Percent(percent); }, [&] { Checkpoint(); });
    } catch (const StepError& e) {
      Fail(e.exitCode(), Say("%1", "无法打包文件夹 %2：%1", {e.what(), Shown(folder)}));
    }
    Done();
  }

  // A folder's archive and a named one take the same way from here: the
  // archive as it is now is what goes into the installer.
  void CheckInstaller() const {
    StopIfCancelled();
    std::optional<InstallerProblem> problem;
    try {
      problem = tarvelo::CheckInstaller(work_, AnsiCodePage(), kSettingsFields, lang_);
    } catch (const std::exception& e) {
      Fail(kExitFailed, Say("cannot check the installer: %1", "无法检查自解压文件：%1", {e.what()}));
    }
    if (problem) {
      std::string message = problem->message;
      try {
        message = AnsiCodePage().ToUtf8(message);
      } catch (const std::exception&) {
      }
      Fail(kExitFailed, message);
    }
  }

  void Assemble() {
    const unsigned long long archiveBytes = FileBytes(work_.ArchiveFile);
    unsigned long long copied = 0;
    Begin(Stage::Writing);
    try {
      AssembleInstaller(work_, [&](const BuildStatus& status) { Status(status); }, [&] {
        copied += kArchiveChunk;
        if (view_.pump) view_.pump();
        if (archiveBytes > 0) Percent(static_cast<int>(std::min(copied, archiveBytes) * 100 / archiveBytes));
        StopIfCancelled();
      });
    } catch (const platform::FileError& e) {
      // Named as the user knows it: the archive, or the installer in place of its staged copy.
      const bool reading = !e.path().empty() && e.path() == work_.ArchiveFile;
      const std::string why = lang_ == Language::English || e.err() == 0 ? e.what() : SystemWords(lang_, e.err());
      if (reading)
        Fail(kExitFailed, Say("cannot read the archive %1: %2", "无法读取 7z 压缩文件：%1（%2）", {Shown(e.path()), why}));
      Fail(kExitFailed, Say("cannot write the installer %1: %2", "无法写入自解压文件：%1（%2）",
                            {Shown(r_.settings.SfxFile), why}));
    } catch (const PayloadMissing& e) {
      Fail(kExitFailed, Say("cannot write the installer: %1", "无法写入自解压文件：这个程序没有携带自解压模块", {e.what()}));
    }
    Done();
  }

  std::string EditorWords(const IconStepOutcome& o) const {
    switch (o.result) {
      case IconStepResult::NoIcon:
        return Say("the icon file is gone", "图标文件不见了");
      case IconStepResult::EditorNotStarted:
        return Say("%1", "无法启动资源编辑器 %2", {o.detail, Shown(work_.ResHackerExeFile)});
      case IconStepResult::EditorFailed:
        return o.signal ? Say("%1", "资源编辑器被信号 %2 终止", {o.detail, std::to_string(o.signal)})
                        : Say("%1", "资源编辑器以状态 %2 结束", {o.detail, std::to_string(o.exitCode)});
      case IconStepResult::Replaced:
        break;
    }
    return {};
  }

  void PutIcon() {
    if (work_.IconFileName.empty()) return;
    Begin(Stage::PuttingIcon);
    IconStepOutcome icon;
    try {
      icon = ReplaceIconAndWait(work_, [&](const BuildStatus& status) { Status(status); });
    } catch (const platform::FileError& e) {
      icon.result = IconStepResult::EditorNotStarted;
      icon.detail = IoWords(e);
    } catch (const std::exception& e) {
      icon.result = IconStepResult::EditorNotStarted;
      icon.detail = e.what();
    }
    Done();
    if (icon.result == IconStepResult::Replaced) return;
    Fail(kExitFailed, Say("the icon could not be replaced, nothing was written: %1", "无法修改图标：%2\n%1",
                          {EditorWords(icon), Shown(work_.IconFileName)}));
  }

  void PutVersion() {
    if (!r_.pipeline.Version.Any()) return;
    Begin(Stage::PuttingVersion);
    std::string data;
    try {
      data = rsrc::BuildVersionInfo(
          pipeline::MakeVersionInfo(r_.pipeline.Version, r_.epoch.value_or(static_cast<long long>(std::time(nullptr)))));
    } catch (const std::exception& e) {
      Fail(kExitVersionFailed, Say("cannot make the version information: %1", "无法生成版本信息：%1", {e.what()}));
    }
    const std::string dataFile = staging_->Path(pipeline::Staging::kVersion);
    try {
      platform::OutputFile out = platform::OutputFile::Create(dataFile);
      out.Write(data);
      out.Close();
    } catch (const platform::FileError& e) {
      Fail(kExitVersionFailed, Say("cannot write the version information: %1", "无法写入版本信息：%1", {IoWords(e)}));
    }
    IconStepOutcome done = ReplaceVersionAndWait(work_, dataFile);
    Done();
    if (done.result != IconStepResult::Replaced)
      Fail(kExitVersionFailed, Say("the version information could not be put in: %1", "无法写入版本信息：%1",
                                   {EditorWords(done)}));
  }

  void Sign() {
    if (!r_.sign) return;
    Begin(Stage::Signing);
    SignRequest sign = *r_.sign;
    sign.signingTime = checked_.signingTime;
    SignFile(sign, work_.SfxFile, staging_->Path(pipeline::Staging::kSigned), lang_);
    Done();
  }

  // The signed copy, when there is one, is what becomes the installer.
  void Publish() {
    StopIfCancelled();
    try {
      staging_->Publish(r_.sign ? staging_->Path(pipeline::Staging::kSigned) : work_.SfxFile);
    } catch (const StepError& e) {
      const int err = errno;
      Fail(kExitFailed, Say("%1", "无法写入自解压文件：%2（%3）", {e.what(), Shown(r_.settings.SfxFile), SystemWords(lang_, err)}));
    }
  }

  const BuildRequest& r_;
  PreflightResult& checked_;
  const PipelineView& view_;
  // What the steps work on: the request's settings aimed at the staging folder.
  InstallerSettings work_;
  std::optional<pipeline::Staging> staging_;
  Language lang_;
};

}  // namespace

void RunPipeline(const BuildRequest& request, PreflightResult& checked, const PipelineView& view) {
  Run(request, checked, view).All();
}

}  // namespace tarvelo::pipeline
