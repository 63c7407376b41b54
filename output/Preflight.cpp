#include "output/Preflight.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "output/FileIo.h"
#include "output/IconStep.h"
#include "output/InstallerCheck.h"
#include "platform/File.h"
#include "platform/Platform.h"

namespace tarvelo {
namespace {

using Kind = RequestProblem::Kind;

RequestProblem Problem(Kind kind, std::string path, std::string detail = {}) {
  return {kind, std::move(path), std::move(detail)};
}

// A failed platform::InputFile::TryOpen in the kinds of the field checked.
RequestProblem Refused(const std::string& path, const platform::FileProblem& why, Kind missing, Kind notAFile,
                       Kind unreadable) {
  if (why.kind == platform::FileProblem::Kind::NotRegular) return Problem(notAFile, path);
  if (why.err == ENOENT || why.err == ENOTDIR) return Problem(missing, path);
  // A folder we may not open is still no file.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Problem(notAFile, path);
  return Problem(unreadable, path, why.Reason());
}

std::optional<RequestProblem> CheckArchive(const InstallerSettings& s) {
  const std::string& path = s.ArchiveFile;
  if (path.empty()) return Problem(Kind::NoArchive, path);
  platform::FileProblem why;
  if (!platform::InputFile::TryOpen(path, why))
    return Refused(path, why, Kind::ArchiveMissing, Kind::ArchiveNotAFile, Kind::ArchiveUnreadable);
  // What the module would make of it, and of the block.
  if (auto p = CheckInstaller(s)) {
    using IK = InstallerProblem::Kind;
    switch (p->kind) {
      case IK::ArchiveUnreadable:
        return Problem(Kind::ArchiveUnreadable, path, p->message);
      case IK::ArchiveNotAFile:
        return Problem(Kind::ArchiveNotAFile, path);
      case IK::NotSevenZip:
      case IK::ArchiveRefused:
        return Problem(Kind::ArchiveRejected, path, p->message);
      case IK::BlockTooLarge:
      case IK::ValueMisread:
        return Problem(Kind::SettingRefused, p->subject, p->message);
    }
  }
  return std::nullopt;
}

std::optional<RequestProblem> CheckOutput(const InstallerSettings& s) {
  const std::string& out = s.SfxFile;
  if (out.empty()) return Problem(Kind::NoOutput, out);
  if (out.back() == '/') return Problem(Kind::OutputNotAFile, out);
  const std::string folder = platform::FolderOf(out);
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Problem(Kind::OutputFolderMissing, folder);
  if (access(folder.c_str(), W_OK | X_OK) != 0) return Problem(Kind::OutputFolderReadOnly, folder, std::strerror(errno));
  if (lstat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    return Problem(Kind::OutputNotAFile, out);
  if (stat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Problem(Kind::OutputNotAFile, out);
  // The files the request reads, and the program itself.
  std::string editor = s.ResHackerExeFile;
  try {
    if (editor.empty()) editor = DefaultEditorPath();
  } catch (const std::exception&) {
  }
  for (const std::string& input : {s.ArchiveFile, s.IconFileName, editor, std::string("/proc/self/exe")}) {
    if (!SameExistingFile(out, input)) continue;
    std::string name = input;
    if (char* real = realpath(input.c_str(), nullptr)) {
      name = real;
      free(real);
    }
    return Problem(Kind::OutputIsInput, name);
  }
  return std::nullopt;
}

std::optional<RequestProblem> CheckIcon(const InstallerSettings& s) {
  const std::string& path = s.IconFileName;
  if (path.empty()) return std::nullopt;
  platform::FileProblem why;
  std::optional<platform::InputFile> in = platform::InputFile::TryOpen(path, why);
  if (!in) return Refused(path, why, Kind::IconMissing, Kind::NotAnIcon, Kind::IconUnreadable);
  char head[6];
  std::size_t n = 0;
  if (!in->ReadAt(0, head, sizeof head, &n)) return Problem(Kind::IconUnreadable, path, std::strerror(errno));
  if (!LooksLikeIcon(std::string(head, n), in->size())) return Problem(Kind::NotAnIcon, path);
  return std::nullopt;
}

}  // namespace

bool LooksLikeIcon(const std::string& head, unsigned long long size) {
  if (head.size() < 6) return false;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
  const unsigned count = byte(4) | (byte(5) << 8);
  return byte(0) == 0 && byte(1) == 0 && byte(2) == 1 && byte(3) == 0 && count > 0 && size >= 6 + 16ull * count;
}

std::optional<RequestProblem> CheckRequest(const InstallerSettings& settings) {
  if (auto p = CheckArchive(settings)) return p;
  if (auto p = CheckOutput(settings)) return p;
  if (auto p = CheckIcon(settings)) return p;
  if (!settings.IconFileName.empty() && !settings.ResHackerExeFile.empty() &&
      !platform::FileExists(settings.ResHackerExeFile))
    return Problem(Kind::EditorMissing, settings.ResHackerExeFile);
  return std::nullopt;
}

OutputStaging::OutputStaging(const std::string& output) : output_(output) {
  try {
    folder_ = platform::MakeFolderBeside(output);
  } catch (const platform::FileError& e) {
    throw IoError(e.what());
  }
  file_ = folder_ + "/installer.exe";
}

OutputStaging::~OutputStaging() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

void OutputStaging::Publish() {
  if (rename(file_.c_str(), output_.c_str()) != 0) ThrowIoError("cannot write the installer", output_, errno);
}

}  // namespace tarvelo
