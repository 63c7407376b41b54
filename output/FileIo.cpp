#include "output/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "payloads/PayloadResource.h"
#include "platform/File.h"

namespace tarvelo {

void ThrowIoError(const std::string& what, const std::string& path, int err) {
  throw IoError(what + " " + (path.empty() ? std::string("\"\"") : path) + ": " + std::strerror(err), path, err);
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File File::CreateForWriting(const std::string& path, unsigned mode) {
  if (path.empty()) ThrowIoError("cannot create", path, ENOENT);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) ThrowIoError("cannot create", path, errno);
  return File(fd, path);
}

File File::OpenForReading(const std::string& path) {
  if (path.empty()) ThrowIoError("cannot open", path, ENOENT);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowIoError("cannot open", path, errno);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    ThrowIoError("cannot open", path, EISDIR);
  }
  return File(fd, path);
}

File File::OpenRegularForReading(const std::string& path) {
  try {
    platform::InputFile in = platform::InputFile::Open(path);
    return File(in.Release(), path);
  } catch (const platform::FileError& e) {
    throw IoError(e.what(), path, e.problem().err);
  }
}

std::size_t File::ReadFull(void* buffer, std::size_t size) {
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd_, p + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIoError("cannot read", path_, errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void File::WriteAll(const void* data, std::size_t size) {
  if (int err = platform::WriteAll(fd_, data, size)) ThrowIoError("cannot write", path_, err);
}

void File::Close() {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) ThrowIoError("cannot close", path_, errno);
}

void CopyPayload(PayloadResource& payload, File& out) {
  char buffer[kPayloadChunk];
  while (std::size_t n = payload.Read(buffer, sizeof buffer)) out.WriteAll(buffer, n);
}

namespace {
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
}  // namespace

bool SameExistingFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return !a.empty() && !b.empty() && stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && SameFile(sa, sb);
}

bool SameOpenFile(const File& a, const File& b) {
  struct stat sa, sb;
  return fstat(a.fd(), &sa) == 0 && fstat(b.fd(), &sb) == 0 && SameFile(sa, sb);
}

}  // namespace tarvelo
