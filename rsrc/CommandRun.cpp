#include "rsrc/Command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "rsrc/Bytes.h"
#include "rsrc/CommandPaths.h"
#include "rsrc/IconGroup.h"
#include "rsrc/PeRebuild.h"
#include "rsrc/VersionResource.h"

namespace tarvelo::rsrc {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

[[noreturn]] void IoFail(const std::string& what, const std::string& path, int err) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(err));
}

std::string ReadAt(int fd, std::uint64_t offset, std::uint64_t size, const std::string& path) {
  std::string out(size, '\0');
  std::uint64_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) IoFail("cannot read", path, errno);
    if (n == 0) throw std::runtime_error("cannot read " + path + ": it got shorter while being read");
    done += static_cast<std::uint64_t>(n);
  }
  return out;
}

void WriteAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) IoFail("cannot write", path, errno);
    if (n == 0) IoFail("cannot write", path, ENOSPC);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

Fd OpenRegular(const std::string& path, struct stat& st, const char* what) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) IoFail(std::string("cannot open the ") + what, path, errno);
  if (fstat(fd.get(), &st) != 0) IoFail(std::string("cannot read the ") + what, path, errno);
  if (!S_ISREG(st.st_mode)) throw std::runtime_error(std::string("the ") + what + " " + path + " is not a file");
  return fd;
}

// Copies [from, from+size) of `in` to the end of `out`, adding it to the
// checksum when one is wanted.
void CopyTail(int in, std::uint64_t from, std::uint64_t size, int out, PeChecksum* sum, const std::string& inPath,
              const std::string& outPath) {
  off_t pos = static_cast<off_t>(from);
  if (!sum) {
    std::uint64_t left = size;
    while (left > 0) {
      ssize_t n = copy_file_range(in, &pos, out, nullptr, left, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // not supported here, or the end: the plain loop takes over
      left -= static_cast<std::uint64_t>(n);
    }
    size = left;
    if (size == 0) return;
  }
  std::string buffer(1 << 20, '\0');
  while (size > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer.size()));
    ssize_t n = pread(in, buffer.data(), want, pos);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) IoFail("cannot read", inPath, errno);
    if (n == 0) throw std::runtime_error("cannot read " + inPath + ": it got shorter while being read");
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    if (sum) sum->Add(chunk);
    WriteAll(out, chunk, outPath);
    pos += n;
    size -= static_cast<std::uint64_t>(n);
  }
}

}  // namespace

void Run(const AddOverwrite& request) {
  const bool version = Lower(request.type) == "versioninfo";
  if (!version && Lower(request.type) != "icongroup") throw UsageError("unsupported resource type " + request.type);
  struct stat inStat;
  Fd in = OpenRegular(request.in, inStat, "input file");
  const auto fileSize = static_cast<std::uint64_t>(inStat.st_size);

  std::string head = ReadAt(in.get(), 0, std::min<std::uint64_t>(fileSize, kHeaderProbe), request.in);
  PeLayout layout;
  ResDirectory root;
  std::string image;
  try {
    layout = ParseHeaders(head, fileSize);
    image = layout.imageEnd <= head.size() ? head.substr(0, layout.imageEnd)
                                           : ReadAt(in.get(), 0, layout.imageEnd, request.in);
    root = ReadResources(layout, image);
  } catch (const FormatError& e) {
    throw FormatError(request.in + ": " + e.what());
  }
  head.clear();

  struct stat resStat;
  Fd res = OpenRegular(request.res, resStat, version ? "version file" : "icon file");
  constexpr std::uint64_t kMaxIco = 64 << 20;
  if (static_cast<std::uint64_t>(resStat.st_size) > (version ? 0xffff : kMaxIco))
    throw FormatError(request.res + (version ? ": too large for version information" : ": the icon file is too large"));
  try {
    std::string bytes = ReadAt(res.get(), 0, static_cast<std::uint64_t>(resStat.st_size), request.res);
    if (version) {
      CheckVersionInfo(bytes);
      SetVersionResource(root, request.name, request.language, std::move(bytes));
    } else {
      SetIconGroup(root, request.name, request.language, ParseIco(bytes));
    }
  } catch (const FormatError& e) {
    throw FormatError(request.res + ": " + e.what());
  }
  RebuiltImage rebuilt;
  try {
    rebuilt = RebuildImage(layout, image, root);
  } catch (const FormatError& e) {
    throw FormatError(request.in + ": " + e.what());
  }

  // The output replaces OUT (or the file a link named OUT points at) in one
  // rename; until then OUT stays as it was.
  std::string target = request.out;
  struct stat outStat;
  bool outExists = lstat(target.c_str(), &outStat) == 0;
  if (outExists && S_ISLNK(outStat.st_mode)) {
    char* real = realpath(target.c_str(), nullptr);
    if (real) {
      target = real;
      free(real);
    }
    outExists = stat(target.c_str(), &outStat) == 0;
  }
  if (outExists && !S_ISREG(outStat.st_mode)) throw std::runtime_error("the output " + request.out + " is not a file");
  std::string folder = Folder(target);
  std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  std::string temp = folder + "/." + base + ".tarvelo-XXXXXX";
  Fd out(mkostemp(temp.data(), O_CLOEXEC));
  if (out.get() < 0) IoFail("cannot create a temporary file in", folder, errno);
  try {
    PeChecksum sum;
    PeChecksum* wanted = layout.checkSum != 0 ? &sum : nullptr;
    if (wanted) sum.Add(rebuilt.bytes);
    WriteAll(out.get(), rebuilt.bytes, temp);
    std::uint64_t tail = fileSize - layout.imageEnd;
    CopyTail(in.get(), layout.imageEnd, tail, out.get(), wanted, request.in, temp);
    if (wanted) {
      std::string field(4, '\0');
      Put32(field, 0, sum.Finish(rebuilt.bytes.size() + tail));
      if (pwrite(out.get(), field.data(), 4, rebuilt.checkSumOffset) != 4) IoFail("cannot write", temp, errno);
    }
    mode_t mode = (outExists ? outStat.st_mode : inStat.st_mode) & 07777;
    if (fchmod(out.get(), mode) != 0) IoFail("cannot set the mode of", temp, errno);
    if (fsync(out.get()) != 0) IoFail("cannot write", temp, errno);
    int fd = out.release();
    if (::close(fd) != 0) IoFail("cannot write", temp, errno);
    if (rename(temp.c_str(), target.c_str()) != 0) IoFail("cannot replace", target, errno);
  } catch (...) {
    unlink(temp.c_str());
    throw;
  }
}

}  // namespace tarvelo::rsrc
