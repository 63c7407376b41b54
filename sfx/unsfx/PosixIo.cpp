#include "PosixIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace unsfx {
namespace {

constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

timespec ToTimespec(std::uint64_t ft) {
  timespec t{};
  if (ft < kUnixEpochAsFileTime) return t;
  std::uint64_t d = ft - kUnixEpochAsFileTime;
  t.tv_sec = static_cast<time_t>(d / 10000000ull);
  t.tv_nsec = static_cast<long>((d % 10000000ull) * 100);
  return t;
}

bool ApplyInfo(const std::string& path, const sfxcore::ItemInfo& info, bool isDir) {
  if (info.hasMTime || info.hasATime) {
    timespec ts[2];
    ts[0].tv_nsec = ts[1].tv_nsec = UTIME_OMIT;
    ts[0].tv_sec = ts[1].tv_sec = 0;
    if (info.hasATime) ts[0] = ToTimespec(info.atime);
    if (info.hasMTime) ts[1] = ToTimespec(info.mtime);
    if (utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW) != 0) return false;
  }
  // Read-only is the one attribute POSIX can show: clear the write bits.
  if (!isDir && info.hasAttributes && (info.attributes & sfxcore::kAttrReadOnly)) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) chmod(path.c_str(), st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
  }
  return true;
}

class PosixFile : public sfxcore::OutputFile {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override {
    if (fd_ >= 0) Abandon();
  }
  bool Write(const void* data, std::size_t size) override {
    const char* p = static_cast<const char*>(data);
    while (size) {
      ssize_t n = ::write(fd_, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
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
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      ::unlink(path_.c_str());
      return false;
    }
    return ApplyInfo(path_, info, false);
  }
  void Abandon() override {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

PosixInput::~PosixInput() {
  if (fd_ >= 0) ::close(fd_);
}

bool PosixInput::Open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat st;
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool PosixInput::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  char* p = static_cast<char*>(buffer);
  while (size) {
    ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    p += n;
    *got += static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool MakeDirs(const std::string& path) {
  if (path.empty()) return true;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash))) return false;
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

bool PosixOutput::MakeDirectory(const std::string& path) { return MakeDirs(Full(path)); }

std::unique_ptr<sfxcore::OutputFile> PosixOutput::CreateFile(const std::string& path) {
  std::string full = Full(path);
  struct stat st;
  if (lstat(full.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return nullptr;  // never write through a link or onto a folder
    if (!(st.st_mode & S_IWUSR)) chmod(full.c_str(), st.st_mode | S_IWUSR);  // read-only is cleared first
  }
  int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return std::unique_ptr<sfxcore::OutputFile>(new PosixFile(fd, full));
}

bool PosixOutput::FinishDirectory(const std::string& path, const sfxcore::ItemInfo& info) {
  return ApplyInfo(Full(path), info, true);
}

}  // namespace unsfx
