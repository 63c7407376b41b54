#pragma once
// Thin file wrappers for the output steps: every failure is an IoError naming
// the file and the cause, and a file is closed on every path.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace tarvelo {

class PayloadResource;

class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // A system failure on `path`, for words in another language.
  IoError(const std::string& message, std::string path, int err)
      : std::runtime_error(message), path_(std::move(path)), err_(err) {}
  const std::string& path() const { return path_; }
  int err() const { return err_; }  // 0 when no system call failed

 private:
  std::string path_;
  int err_ = 0;
};

// "<what> <path>: <strerror(err)>"
[[noreturn]] void ThrowIoError(const std::string& what, const std::string& path, int err);

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes without reporting: the path that owns the error reports it

  // Creates the file (with `mode` before the umask) or truncates it to zero length.
  static File CreateForWriting(const std::string& path, unsigned mode = 0666);
  // Any readable file but a folder: the assembly also copies from a pipe.
  static File OpenForReading(const std::string& path);
  // An input file the user named: opened by platform::InputFile, so a FIFO
  // or a device cannot hold the caller up and is refused at once ("<path> is
  // a FIFO, not a regular file"). A link is followed, as the user chose it.
  static File OpenRegularForReading(const std::string& path);

  File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Reads until size bytes or the end; returns the count.
  std::size_t ReadFull(void* buffer, std::size_t size);
  // Writes every byte or throws (a short write, a full disk).
  void WriteAll(const void* data, std::size_t size);
  // Closes and reports a failed close.
  void Close();

 private:
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
};

inline constexpr std::size_t kPayloadChunk = 8192;

// Copies the rest of a payload into out, kPayloadChunk bytes at a time.
void CopyPayload(PayloadResource& payload, File& out);

// True when both paths exist and name the same file (also through a symbolic
// or hard link).
bool SameExistingFile(const std::string& a, const std::string& b);
// The same for two open files.
bool SameOpenFile(const File& a, const File& b);

}  // namespace tarvelo
