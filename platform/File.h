#pragma once
// Every file the builder reads or writes, through one descriptor: a name is
// opened once, judged by what that descriptor shows, and read from it, so a
// file another process swaps in after the check is never the one read. A
// file the user sees appear is made beside its target and renamed over it,
// so the target is either as it was or complete; the steps' own files in
// their private folder, and devices, are written in place (OutputFile).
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

  static FileProblem System(int err) { return {Kind::System, err, 0, 0}; }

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
  // A sentence of the caller's own about `path`, with the errno behind it (0: none).
  FileError(const std::string& message, const std::string& path, int err);
  const std::string& path() const { return path_; }
  const FileProblem& problem() const { return problem_; }
  std::string reason() const { return problem_.Reason(); }
  // The errno behind the failure; 0 when no system call failed.
  int err() const { return problem_.kind == FileProblem::Kind::System ? problem_.err : 0; }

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
  // Anything readable but a folder, read from start to end with Read: the
  // archive of an installer may come through a pipe, whose writer the open
  // waits for. Throws FileError ("cannot open <path>: ...").
  static InputFile OpenStream(const std::string& path);

  InputFile(InputFile&&) = default;

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  // As the descriptor showed them when opened.
  std::uint64_t size() const { return size_; }
  unsigned mode() const { return mode_; }  // the permission bits (07777)

  // From `offset` until `size` bytes or the end; false with errno set when
  // the system fails.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) const;
  // From the current position until `size` bytes or the end; the count, or
  // a FileError ("cannot read <path>: ...").
  std::size_t Read(void* buffer, std::size_t size);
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

// A file written from start to end under its own name: created, or cut to
// nothing when it exists. For files in a folder of our own (the staging
// folder) and for a device the user names (/dev/null); a file the user sees
// appear takes ReplacementFile instead.
class OutputFile {
 public:
  // With `mode` less the umask; throws FileError ("cannot create <path>: ...").
  static OutputFile Create(const std::string& path, unsigned mode = 0666);

  OutputFile(OutputFile&&) = default;
  // Closes without reporting: the way out that owns the error reports it.
  ~OutputFile() = default;

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }

  // Every byte at the current position, or a FileError ("cannot write <path>: ...").
  void Write(const void* data, std::size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Closes and reports a failed close ("cannot close <path>: ...").
  void Close();

 private:
  OutputFile(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;
  std::string path_;
};

// True when both paths exist and name the same file (also through a
// symbolic or hard link).
bool SameExistingFile(const std::string& a, const std::string& b);
// The same for two open descriptors.
bool SameOpenFile(int a, int b);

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

// A file the user saves by name, as editors save it: a symbolic link is
// followed to the file it names, an existing file keeps its mode, and the
// bytes arrive by ReplaceWholeFile (beside it, then one rename).
void SaveWholeFile(const std::string& path, std::string_view bytes);

}  // namespace tarvelo::platform
