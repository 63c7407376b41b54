#include "PosixIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/Folder.h"

namespace unsfx {
namespace {

constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000ll;

// FILETIME to timespec, dates before 1970 included (negative seconds).
timespec ToTimespec(std::uint64_t ft) {
  std::int64_t d = static_cast<std::int64_t>(ft > INT64_MAX ? INT64_MAX : ft) - kUnixEpochAsFileTime;
  std::int64_t sec = d / 10000000, rest = d % 10000000;
  if (rest < 0) rest += 10000000, --sec;
  timespec t{};
  t.tv_sec = static_cast<time_t>(sec);
  t.tv_nsec = static_cast<long>(rest * 100);
  return t;
}

bool ApplyTimes(int fd, const sfxcore::ItemInfo& info) {
  if (!info.hasMTime && !info.hasATime) return true;
  timespec ts[2];
  ts[0].tv_nsec = ts[1].tv_nsec = UTIME_OMIT;
  ts[0].tv_sec = ts[1].tv_sec = 0;
  if (info.hasATime) ts[0] = ToTimespec(info.atime);
  if (info.hasMTime) ts[1] = ToTimespec(info.mtime);
  return futimens(fd, ts) == 0;
}

// The link met by this thread's last failed call (the core may use two threads).
thread_local std::string g_link;

// The folders this thread entered last, kept open: the next name in them or
// below them starts there, so a deep tree is not walked from the top each time.
struct LastFolders {
  void Forget() {
    chain.reset();
    owner = nullptr;
  }
  const void* owner = nullptr;
  std::optional<tarvelo::platform::FolderChain> chain;
};
thread_local LastFolders g_last;

class PosixFile : public sfxcore::OutputFile {
 public:
  PosixFile(int folder, int fd, std::string name) : folder_(folder), fd_(fd), name_(std::move(name)) {}
  ~PosixFile() override {
    if (fd_ >= 0) Abandon();
    ::close(folder_);
  }
  bool Write(const void* data, std::size_t size) override { return tarvelo::platform::WriteAll(fd_, data, size) == 0; }
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
    const char* p = static_cast<const char*>(data);
    while (size) {
      ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      offset += static_cast<std::uint64_t>(n);
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  bool Finish(const sfxcore::ItemInfo& info) override {
    bool ok = ApplyTimes(fd_, info);
    // Read-only is the one attribute POSIX can show: clear the write bits.
    struct stat st;
    if (info.hasAttributes && (info.attributes & sfxcore::kAttrReadOnly) && fstat(fd_, &st) == 0)
      fchmod(fd_, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      ::unlinkat(folder_, name_.c_str(), 0);
      return false;
    }
    return ok;
  }
  void Abandon() override {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlinkat(folder_, name_.c_str(), 0);
  }

 private:
  int folder_, fd_;
  std::string name_;
};

}  // namespace

bool PosixInput::Open(const std::string& path) {
  tarvelo::platform::FileProblem why;
  std::optional<tarvelo::platform::InputFile> opened = tarvelo::platform::InputFile::TryOpen(path, why);
  if (opened) file_.emplace(std::move(*opened));
  return opened.has_value();
}

bool PosixInput::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  return file_ && file_->ReadAt(offset, buffer, size, got);
}

PosixOutput::PosixOutput(const std::string& root) {
  root_ = tarvelo::platform::OpenFolder(root);
}

PosixOutput::~PosixOutput() {
  if (g_last.owner == this) g_last.Forget();
  if (root_ >= 0) ::close(root_);
}

std::string PosixOutput::LinkMet() { return g_link; }

int PosixOutput::OpenFolder(const std::string& path, bool create) {
  g_link.clear();
  if (g_last.owner != this) {
    g_last.Forget();
    // Read-only descriptors: a folder's times are set through the one returned.
    g_last.chain.emplace(root_, O_RDONLY);
    g_last.owner = this;
  }
  const int fd = g_last.chain->Open(path, create ? 0777 : tarvelo::platform::FolderChain::kNoMaking, &g_link);
  return fd < 0 ? -1 : ::dup(fd);
}

bool PosixOutput::MakeDirectory(const std::string& path) {
  int fd = OpenFolder(path, true);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::unique_ptr<sfxcore::OutputFile> PosixOutput::CreateFile(const std::string& path) {
  std::size_t slash = path.rfind('/');
  int folder = OpenFolder(slash == std::string::npos ? std::string() : path.substr(0, slash), false);
  if (folder < 0) return nullptr;
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat st;
  if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) g_link = path;
    // Replaced, never written through: a hard link elsewhere keeps its bytes.
    if (!S_ISREG(st.st_mode) || ::unlinkat(folder, name.c_str(), 0) != 0) {
      ::close(folder);
      return nullptr;
    }
  }
  int fd = tarvelo::platform::OpenBelow(folder, name, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    ::close(folder);
    return nullptr;
  }
  return std::unique_ptr<sfxcore::OutputFile>(new PosixFile(folder, fd, name));
}

bool PosixOutput::FinishDirectory(const std::string& path, const sfxcore::ItemInfo& info) {
  if (!info.hasMTime && !info.hasATime) return true;
  int fd = OpenFolder(path, false);
  if (fd < 0) return false;
  bool ok = ApplyTimes(fd, info);
  ::close(fd);
  return ok;
}

}  // namespace unsfx
