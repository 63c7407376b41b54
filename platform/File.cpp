#include "platform/File.h"

#include "platform/Platform.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace tarvelo::platform {
namespace {

using Kind = FileProblem::Kind;

FileProblem SystemProblem(int err) { return {Kind::System, err, 0, 0}; }

std::string Shown(const std::string& path) { return path.empty() ? std::string("\"\"") : path; }

// Six letters or digits for a temporary name; the clock and a count stand in
// when the kernel has no randomness to give yet (early in a boot).
std::string RandomSuffix() {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<unsigned> count{0};
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
    std::uint64_t v = static_cast<std::uint64_t>(now.tv_nsec) ^ std::uint64_t{count++} << 20 ^
                      static_cast<std::uint64_t>(getpid()) << 40;
    for (unsigned char& b : bytes) {
      v *= kMix;
      b = static_cast<unsigned char>(v >> 56);
    }
  }
  std::string s;
  for (unsigned char b : bytes) s += kAlphabet[b % (sizeof kAlphabet - 1)];
  return s;
}

// "<folder>/.<name>.tarvelo-": what a file or folder made beside `target`
// is called, the random part aside.
std::string BesidePrefix(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, name) + "." + target.substr(name) + ".tarvelo-";
}

// A new file ".<name>.tarvelo-XXXXXX" beside `target`; its name in `temp`.
UniqueFd CreateBeside(const std::string& target, unsigned mode, std::string& temp) {
  if (target.empty()) throw FileError("create", target, SystemProblem(ENOENT));
  if (target.back() == '/') throw FileError("create", target, SystemProblem(EISDIR));
  const std::string prefix = BesidePrefix(target);
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    temp = prefix + RandomSuffix();
    int fd;
    do fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) return UniqueFd(fd);
    err = errno;
  }
  throw FileError("create a temporary file in", FolderOf(target), SystemProblem(err));
}

}  // namespace

std::string FileProblem::Reason() const {
  switch (kind) {
    case Kind::None:
      return "no problem";
    case Kind::System:
      return std::strerror(err);
    case Kind::NotRegular:
      return "not a regular file";
    case Kind::TooLarge:
      break;
  }
  constexpr std::uint64_t kKiB = 1024, kMiB = kKiB * 1024;
  if (limit >= kMiB && limit % kMiB == 0) return "larger than " + std::to_string(limit / kMiB) + " MiB";
  if (limit >= kKiB && limit % kKiB == 0) return "larger than " + std::to_string(limit / kKiB) + " KiB";
  return "larger than " + std::to_string(limit) + " bytes";
}

const char* FileTypeWords(unsigned type) {
  switch (type & S_IFMT) {
    case S_IFDIR:
      return "a folder";
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
    case S_IFBLK:
      return "a device";
    case S_IFSOCK:
      return "a socket";
    default:
      return "something else";
  }
}

FileError::FileError(const std::string& verb, const std::string& path, const FileProblem& problem)
    : std::runtime_error(problem.kind == Kind::NotRegular
                             ? Shown(path) + " is " + FileTypeWords(problem.type) + ", not a regular file"
                             : "cannot " + verb + " " + Shown(path) + ": " + problem.Reason()),
      path_(path),
      problem_(problem) {}

FileError::FileError(const std::string& message, const std::string& path, int err)
    : std::runtime_error(message), path_(path), problem_(err ? SystemProblem(err) : FileProblem{}) {}

std::optional<InputFile> InputFile::TryOpen(const std::string& path, FileProblem& problem) {
  problem = {};
  if (path.empty()) {
    problem = SystemProblem(ENOENT);
    return std::nullopt;
  }
  int raw;
  do raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (raw < 0 && errno == EINTR);
  if (raw < 0) {
    problem = SystemProblem(errno);
    return std::nullopt;
  }
  UniqueFd fd(raw);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) {
    problem = SystemProblem(errno);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = {Kind::NotRegular, 0, static_cast<unsigned>(st.st_mode & S_IFMT), 0};
    return std::nullopt;
  }
  // From here on reads wait for the disk as usual.
  int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    problem = SystemProblem(errno);
    return std::nullopt;
  }
  return InputFile(std::move(fd), path, static_cast<std::uint64_t>(st.st_size), st.st_mode & 07777);
}

InputFile InputFile::Open(const std::string& path) {
  FileProblem problem;
  std::optional<InputFile> file = TryOpen(path, problem);
  if (!file) throw FileError("open", path, problem);
  return std::move(*file);
}

InputFile InputFile::OpenStream(const std::string& path) {
  if (path.empty()) throw FileError("open", path, SystemProblem(ENOENT));
  int raw;
  do raw = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  while (raw < 0 && errno == EINTR);
  if (raw < 0) throw FileError("open", path, SystemProblem(errno));
  UniqueFd fd(raw);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) throw FileError("open", path, SystemProblem(errno));
  if (S_ISDIR(st.st_mode)) throw FileError("open", path, SystemProblem(EISDIR));
  return InputFile(std::move(fd), path, static_cast<std::uint64_t>(st.st_size), st.st_mode & 07777);
}

namespace {

// The one read loop: at `offset` when given, else from the current position.
bool ReadFully(int fd, std::optional<std::uint64_t> offset, void* buffer, std::size_t size, std::size_t* got) {
  char* p = static_cast<char*>(buffer);
  *got = 0;
  while (*got < size) {
    ssize_t n = offset ? ::pread(fd, p + *got, size - *got, static_cast<off_t>(*offset + *got))
                       : ::read(fd, p + *got, size - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) const {
  return ReadFully(fd_.get(), offset, buffer, size, got);
}

std::size_t InputFile::Read(void* buffer, std::size_t size) {
  std::size_t got = 0;
  if (!ReadFully(fd_.get(), std::nullopt, buffer, size, &got)) throw FileError("read", path_, SystemProblem(errno));
  return got;
}

std::string InputFile::ReadAll(std::size_t maxBytes) const {
  const FileProblem tooLarge{Kind::TooLarge, 0, 0, maxBytes};
  if (size_ > maxBytes) throw FileError("read", path_, tooLarge);
  // One byte more than allowed tells a file that grew past the limit.
  const std::size_t cap = std::min<std::size_t>(maxBytes, std::string().max_size() - 1) + 1;
  std::string bytes(std::min<std::uint64_t>(size_ + 1, cap), '\0');
  std::size_t done = 0;
  for (;;) {
    std::size_t got = 0;
    if (!ReadAt(done, bytes.data() + done, bytes.size() - done, &got))
      throw FileError("read", path_, SystemProblem(errno));
    done += got;
    if (done > maxBytes) throw FileError("read", path_, tooLarge);
    if (done < bytes.size()) break;  // the end of the file
    bytes.resize(std::min<std::size_t>(bytes.size() * 2, cap));
  }
  bytes.resize(done);
  return bytes;
}

std::string ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  return InputFile::Open(path).ReadAll(maxBytes);
}

ReplacementFile::ReplacementFile(const std::string& target, unsigned mode)
    : target_(target), fd_(CreateBeside(target, mode, temp_)) {}

ReplacementFile::~ReplacementFile() {
  if (!committed_) ::unlink(temp_.c_str());
}

int WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

OutputFile OutputFile::Create(const std::string& path, unsigned mode) {
  if (path.empty()) throw FileError("create", path, SystemProblem(ENOENT));
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  while (fd < 0 && errno == EINTR);
  if (fd < 0) throw FileError("create", path, SystemProblem(errno));
  return OutputFile(UniqueFd(fd), path);
}

void OutputFile::Write(const void* data, std::size_t size) {
  if (int err = WriteAll(fd_.get(), data, size)) throw FileError("write", path_, SystemProblem(err));
}

void OutputFile::Close() {
  const int fd = fd_.release();
  if (fd >= 0 && ::close(fd) != 0) throw FileError("close", path_, SystemProblem(errno));
}

namespace {
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
}  // namespace

bool SameExistingFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return !a.empty() && !b.empty() && stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && SameFile(sa, sb);
}

bool SameOpenFile(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && SameFile(sa, sb);
}

void ReplacementFile::Write(std::string_view bytes) {
  if (int err = WriteAll(fd_.get(), bytes.data(), bytes.size())) throw FileError("write", temp_, SystemProblem(err));
}

void ReplacementFile::SetMode(unsigned mode) {
  if (fchmod(fd_.get(), static_cast<mode_t>(mode)) != 0)
    throw FileError("set the mode of", temp_, SystemProblem(errno));
}

void ReplacementFile::Commit() {
  // A crash after the rename must not leave the name on a file whose bytes
  // never reached the disk.
  if (fsync(fd_.get()) != 0) throw FileError("write", temp_, SystemProblem(errno));
  if (::close(fd_.release()) != 0) throw FileError("write", temp_, SystemProblem(errno));
  if (::rename(temp_.c_str(), target_.c_str()) != 0) throw FileError("replace", target_, SystemProblem(errno));
  committed_ = true;
}

std::string MakeFolderBeside(const std::string& target) {
  const char* verb = "make a temporary folder beside";
  std::string folder = BesidePrefix(target) + "XXXXXX";
  if (folder.size() + 16 >= PATH_MAX) throw FileError(verb, target, SystemProblem(ENAMETOOLONG));
  if (!mkdtemp(folder.data())) throw FileError(verb, target, SystemProblem(errno));
  return folder;
}

void ReplaceWholeFile(const std::string& target, std::string_view bytes, unsigned mode) {
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw FileError("replace", target, SystemProblem(EISDIR));
  ReplacementFile file(target, mode);
  file.Write(bytes);
  file.Commit();
}

void SaveWholeFile(const std::string& path, std::string_view bytes) {
  // A dangling link is left to be replaced: there is no file to follow it to.
  std::string target = RealPath(path);
  if (target.empty()) target = path;
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw FileError("replace", target, SystemProblem(EISDIR));
  ReplacementFile file(target);
  if (exists && S_ISREG(st.st_mode)) file.SetMode(st.st_mode & 07777);
  file.Write(bytes);
  file.Commit();
}

}  // namespace tarvelo::platform
