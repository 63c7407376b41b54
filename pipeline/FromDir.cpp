#include "pipeline/FromDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "pipeline/Steps.h"
#include "pipeline/HelperMessage.h"
#include "platform/File.h"
#include "platform/Folder.h"
#include "platform/Process.h"
#include "platform/UniqueFd.h"

#include <functional>

namespace tarvelo::pipeline {
namespace {

using Fd = UniqueFd;
using platform::OpenBelow;

std::pair<std::string, std::string> Split(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// A copy asks whether to go on at least this often, so that a cancel does
// not wait for a large file.
constexpr std::size_t kCopyPiece = 8u << 20;

[[noreturn]] void Changed(const ScanEntry& e) {
  throw StepError(kExitFailed, "the folder changed while it was being packed (" + PrintablePath(e.path) +
                                   "); nothing was written");
}

[[noreturn]] void CannotStage(const std::string& tree, const std::string& path, int err) {
  throw StepError(kExitFailed, "cannot prepare " + PrintablePath(path) + " for packing in " + tree + ": " +
                                   std::strerror(err));
}

// The bytes of `in` into the new file `name` in `dir`, with the given
// permissions and modification time; `checkpoint` between pieces.
void CopyInto(int in, int dir, const std::string& name, const ScanEntry& e, const std::string& tree, mode_t mode,
              const struct timespec& modified, const std::function<void()>& checkpoint) {
  Fd out(OpenBelow(dir, name, O_WRONLY | O_CREAT | O_EXCL, 0600));
  if (out.get() < 0) CannotStage(tree, e.path, errno);
  bool plain = false;
  std::size_t sinceCheck = 0;
  for (;;) {
    ssize_t n = plain ? 0 : copy_file_range(in, nullptr, out.get(), nullptr, kCopyPiece, 0);
    if (!plain && n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) plain = true;
    if (plain) {
      char buffer[65536];
      n = ::read(in, buffer, sizeof buffer);
      if (n > 0)
        if (int err = platform::WriteAll(out.get(), buffer, static_cast<std::size_t>(n))) CannotStage(tree, e.path, err);
    }
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) CannotStage(tree, e.path, errno);
    sinceCheck += static_cast<std::size_t>(n);
    if (sinceCheck >= kCopyPiece && checkpoint) {
      sinceCheck = 0;
      checkpoint();
    }
  }
  const struct timespec times[2] = {modified, modified};
  if (fchmod(out.get(), mode) != 0 || futimens(out.get(), times) != 0) CannotStage(tree, e.path, errno);
}

}  // namespace

mode_t StoredMode(const ScanEntry& e) {
  const bool writable = (e.mode & S_IWUSR) != 0;
  if (e.folder) return writable ? 0755 : 0555;
  return writable ? 0644 : 0444;
}

struct timespec StoredTime(const ScanEntry& e, std::optional<long long> clamp) {
  if (clamp && (e.modified.tv_sec > *clamp || (e.modified.tv_sec == *clamp && e.modified.tv_nsec > 0)))
    return {static_cast<time_t>(*clamp), 0};
  return e.modified;
}

std::string ChunkSize(int level) {
  // What 7zz picks itself with several threads: four times the level's
  // dictionary, at least 1 MiB, at most 256 MiB.
  static const char* const kChunk[] = {"", "1m", "4m", "16m", "64m", "128m", "128m", "256m", "256m", "256m"};
  return level >= 1 && level <= 9 ? kChunk[level] : "";
}

std::vector<std::string> PackArguments(const std::string& archive, int level) {
  std::vector<std::string> args = {"7zz", "a", "-t7z", "-mx=" + std::to_string(level), "-ms=on", "-mmt=on"};
  if (!ChunkSize(level).empty()) args.push_back("-m0=LZMA2:c=" + ChunkSize(level));
  args.insert(args.end(), {"-mtm=on", "-mtc=off", "-mta=off", "-snl", "-stl", "-y", "-bso0", "-bsp1", "--", archive,
                           "*"});
  return args;
}

std::string DescribeReason(const ScanProblem& p) {
  switch (p.reason) {
    case ScanReason::LinkOutside: return "a symbolic link to a place outside the folder";
    case ScanReason::LinkLoop: return "a symbolic link that leads round in a loop";
    case ScanReason::LinkBroken: return "a symbolic link to nothing";
    case ScanReason::Fifo: return "a FIFO, not a regular file";
    case ScanReason::Device: return "a device, not a regular file";
    case ScanReason::Socket: return "a socket, not a regular file";
    case ScanReason::Unreadable: return std::string("cannot be read: ") + std::strerror(p.error);
    case ScanReason::Backslash: return "the name holds '\\', a folder separator on Windows";
    case ScanReason::ControlCharacter: return "the name holds a control character";
    case ScanReason::NotUtf8: return "the name is not valid UTF-8";
    case ScanReason::FolderTwice:
      return "a second way to the folder " + (p.other.empty() ? std::string(".") : PrintablePath(p.other)) +
             ", which is packed once, under its own name (a copy of it packs it twice)";
  }
  return "cannot be packed";
}

std::string PrintablePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < path.size();) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    bool control = c < 0x20 || c == 0x7F || (c == 0xC2 && i + 1 < path.size() && (path[i + 1] & 0xE0) == 0x80);
    if (c == '\\') {
      out += "\\\\";
    } else if (!control && i + len <= path.size() && (len == 1 || IsValidUtf8(path.substr(i, len)))) {
      out.append(path, i, len);
      i += len;
      continue;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    ++i;
  }
  return out;
}

void StageFolder(int folderFd, const FolderScan& scan, const std::string& tree, std::optional<long long> clamp,
                 const std::function<void()>& checkpoint) {
  if (mkdir(tree.c_str(), 0700) != 0) CannotStage(tree, ".", errno);
  Fd treeFd(platform::OpenFolder(tree, O_PATH | O_NOFOLLOW));
  if (treeFd.get() < 0) CannotStage(tree, ".", errno);
  platform::FolderChain from(folderFd), to(treeFd.get());
  std::vector<const ScanEntry*> folders;
  for (const ScanEntry& e : scan.entries) {
    if (checkpoint) checkpoint();
    auto [sourceDir, sourceName] = Split(e.source);
    auto [dir, name] = Split(e.path);
    int in = from.Open(sourceDir);
    if (in < 0) Changed(e);
    int out = to.Open(dir);
    if (out < 0) CannotStage(tree, e.path, errno);
    if (e.folder) {
      struct stat st;
      if (fstatat(in, sourceName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
          st.st_dev != e.device || st.st_ino != e.inode)
        Changed(e);
      if (mkdirat(out, name.c_str(), 0700) != 0) CannotStage(tree, e.path, errno);
      folders.push_back(&e);
      continue;
    }
    Fd file(OpenBelow(in, sourceName, O_RDONLY | O_NONBLOCK));
    struct stat st;
    if (file.get() < 0 || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != e.device ||
        st.st_ino != e.inode)
      Changed(e);
    // The very file opened, by its handle: nothing can be swapped in between.
    // A link shares the source's permissions and time: only one that already
    // has what the archive stores may be linked, the rest are copied.
    const mode_t mode = StoredMode(e);
    const struct timespec time = StoredTime(e, clamp);
    const bool same = (st.st_mode & 07777) == mode && time.tv_sec == st.st_mtim.tv_sec &&
                      time.tv_nsec == st.st_mtim.tv_nsec;
    const std::string handle = "/proc/self/fd/" + std::to_string(file.get());
    if (!same || linkat(AT_FDCWD, handle.c_str(), out, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
      CopyInto(file.get(), out, name, e, tree, mode, time, checkpoint);
  }
  // Last, and innermost first: filling a folder changes its time, a read-only
  // one could not be filled.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    const ScanEntry& e = **it;
    auto [dir, name] = Split(e.path);
    int out = to.Open(dir);
    const struct timespec times[2] = {StoredTime(e, clamp), StoredTime(e, clamp)};
    if (out < 0 || fchmodat(out, name.c_str(), StoredMode(e), 0) != 0 ||
        utimensat(out, name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
      CannotStage(tree, e.path, errno);
  }
}

ScannedFolder ScanForPacking(const std::string& folder) {
  ScannedFolder scanned;
  // The folder the user named is taken as it is, a link to it included.
  scanned.fd = platform::OpenFolder(folder);
  if (scanned.fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR)
      throw StepError(kExitFailed, "the folder " + folder + " does not exist or is not a folder");
    throw StepError(kExitFailed, "cannot read the folder " + folder + ": " + std::strerror(err));
  }
  scanned.scan = ScanFolder(scanned.fd);
  return scanned;
}

ScannedFolder::~ScannedFolder() {
  if (fd >= 0) ::close(fd);
}

void PackFolder(const std::string& folder, const std::string& tree, const std::string& archive, int level,
                const std::function<void(int)>& percent) {
  ScannedFolder scanned = ScanForPacking(folder);
  if (!scanned.scan.problems.empty()) {
    std::string message = "the folder " + folder + " holds what cannot be packed, nothing was written:";
    for (const ScanProblem& p : scanned.scan.problems)
      message += "\n  " + (p.path.empty() ? std::string(".") : PrintablePath(p.path)) + ": " + DescribeReason(p);
    throw StepError(kExitFailed, message);
  }
  PackScanned(folder, scanned, tree, archive, level, std::nullopt, percent, {});
}

void PackScanned(const std::string& folder, const ScannedFolder& scanned, const std::string& tree,
                 const std::string& archive, int level, std::optional<long long> clamp,
                 const std::function<void(int)>& percent, const std::function<void()>& checkpoint) {
  StageFolder(scanned.fd, scanned.scan, tree, clamp, checkpoint);

  platform::RunProgramOptions options;
  options.workingDirectory = tree;
  // 7zz redraws "NN% ..." with backspaces; the number before a '%' is the progress.
  std::string digits;
  int last = -1;
  options.onOutput = [&](std::string_view piece) {
    for (char c : piece) {
      if (c >= '0' && c <= '9') {
        if (digits.size() < 3) digits += c;
        continue;
      }
      if (c == '%' && !digits.empty()) {
        int p = std::stoi(digits);
        if (p != last && p <= 100 && percent) percent(p);
        last = p;
      }
      digits.clear();
    }
  };
  platform::RunProgramOutcome run = platform::RunProgram(PackArguments(archive, level), options);
  if (run.notFound) throw StepError(kExitToolMissing, "7zz was not found on PATH (install the Debian package 7zip)");
  if (!run.started) throw StepError(kExitPackFailed, "cannot pack " + folder + ": " + run.problem);
  if (!run.Succeeded()) {
    std::string status = run.signal ? "was ended by signal " + std::to_string(run.signal)
                                    : "ended with status " + std::to_string(run.exitCode);
    throw StepError(kExitPackFailed,
                    "7zz could not pack " + folder + " (" + status + "): " + WholeMessage(run.errors, "no message"));
  }
}

}  // namespace tarvelo::pipeline
