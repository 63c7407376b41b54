#pragma once
// Whole files read and written through one descriptor: a name is opened once,
// judged by what that descriptor shows, and read from it, so a file another
// process swaps in after the check is never the one read. Written files are
// made beside their target and renamed over it, so the target is either as
// it was or complete.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

namespace tarvelo::platform {

// Why a file could not be used.
struct FileProblem {
  enum class Kind { None, System, NotRegular, TooLarge };
  Kind kind = Kind::None;
  int err = 0;              // System: errno
  unsigned type = 0;        // NotRegular: the file's type bits (st_mode & S_IFMT)
  std::uint64_t limit = 0;  // TooLarge: the caller's maximum, in bytes

  // What follows "cannot read <path>: " in a caller's sentence: the system's
  // words, "not a regular file", or "larger than 4 MiB".
  std::string Reason() const;
};

// "a folder", "a FIFO", "a device", "a socket" for a NotRegular type.
const char* FileTypeWords(unsigned type);

class FileError : public std::runtime_error {
 public:
  // what(): "<path> is a FIFO, not a regular file" for NotRegular, else
  // "cannot <verb> <path>: <Reason()>"; an empty path shows as "".
  FileError(const std::string& verb, const std::string& path, const FileProblem& problem);
  const std::string& path() const { return path_; }
  const FileProblem& problem() const { return problem_; }
  std::string reason() const { return problem_.Reason(); }

 private:
  std::string path_;
  FileProblem problem_;
};

// A regular file open for reading.
class InputFile {
 public:
  // Opens `path` without waiting (a FIFO with no writer or a device cannot
  // hold the open up), keeps it only when the descriptor shows a regular
  // file, then lets reads wait for the disk as usual. A link is followed: the
  // caller chose the name. Empty when not, with `problem` saying why.
  static std::optional<InputFile> TryOpen(const std::string& path, FileProblem& problem);
  // The same; throws FileError ("cannot open <path>: ...", "<path> is a
  // folder, not a regular file").
  static InputFile Open(const std::string& path);

  InputFile(InputFile&&) = default;

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  // As the descriptor showed them when opened.
  std::uint64_t size() const { return size_; }
  unsigned mode() const { return mode_; }  // the permission bits (07777)

  // From `offset` until `size` bytes or the end; false with errno set when
  // the system fails.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) const;
  // Everything from the start to the end as it is now. More than maxBytes is
  // a FileError ("cannot read <path>: larger than ..."), raised before a
  // byte is read when the size already shows it, and after maxBytes + 1
  // when the file grows while being read.
  std::string ReadAll(std::size_t maxBytes) const;

  // The descriptor, no longer closed by this object.
  int Release() { return fd_.release(); }

 private:
  InputFile(UniqueFd fd, std::string path, std::uint64_t size, unsigned mode)
      : fd_(std::move(fd)), path_(std::move(path)), size_(size), mode_(mode) {}
  UniqueFd fd_;
  std::string path_;
  std::uint64_t size_;
  unsigned mode_;
};

// Every byte to `fd` at its position, waiting out interruptions: 0, or the
// errno of the failure (ENOSPC for a write that took nothing).
int WriteAll(int fd, const void* data, std::size_t size);

// InputFile::Open(path).ReadAll(maxBytes): for a small file the user names
// (settings, passwords), where a FIFO, /dev/zero or a huge file must be refused
// rather than wait or fill the memory.
std::string ReadWholeFile(const std::string& path, std::size_t maxBytes);

// A new file beside `target` that takes its name in one rename when
// committed. Until then the target is untouched; a ReplacementFile dropped
// without Commit (a failed write, an exception) removes its file.
class ReplacementFile {
 public:
  // Creates ".<name>.tarvelo-XXXXXX" in the target's folder, never over an
  // existing name, with `mode` less the umask. Throws FileError ("cannot
  // create a temporary file in <folder>: ...").
  explicit ReplacementFile(const std::string& target, unsigned mode = 0666);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  int fd() const { return fd_.get(); }
  const std::string& path() const { return temp_; }
  const std::string& target() const { return target_; }

  // Every byte at the current position, or a FileError ("cannot write ...").
  void Write(std::string_view bytes);
  // Exactly `mode`, the umask aside (to keep the mode of the file replaced).
  void SetMode(unsigned mode);
  // Flushed to the disk, closed, then renamed over the target; a failure in
  // any of these is a FileError and leaves the target as it was.
  void Commit();

 private:
  std::string target_, temp_;
  UniqueFd fd_;
  bool committed_ = false;
};

// A new private folder beside `target` (".<name>.tarvelo-XXXXXX", mode
// 0700) for work that ends in a rename over it; its path leaves room for a
// file name of up to 15 bytes inside within PATH_MAX. Throws FileError
// ("cannot make a temporary folder beside <target>: ...").
std::string MakeFolderBeside(const std::string& target);

// ReplacementFile(target, mode) holding `bytes`, committed. A folder at the
// target is refused before anything is written.
void ReplaceWholeFile(const std::string& target, std::string_view bytes, unsigned mode = 0666);

}  // namespace tarvelo::platform
