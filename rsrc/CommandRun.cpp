#include "rsrc/Command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/File.h"
#include "rsrc/Bytes.h"
#include "rsrc/CommandPaths.h"
#include "rsrc/IconGroup.h"
#include "rsrc/PeRebuild.h"
#include "rsrc/VersionResource.h"

namespace tarvelo::rsrc {
namespace {

[[noreturn]] void IoFail(const std::string& what, const std::string& path, int err) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(err));
}

std::string ReadAt(const platform::InputFile& in, std::uint64_t offset, std::uint64_t size) {
  std::string out(size, '\0');
  std::size_t got = 0;
  if (!in.ReadAt(offset, out.data(), out.size(), &got)) IoFail("cannot read", in.path(), errno);
  if (got != size) throw std::runtime_error("cannot read " + in.path() + ": it got shorter while being read");
  return out;
}

// A file the command reads: a FIFO or a device is refused without waiting.
platform::InputFile OpenRegular(const std::string& path, const char* what) {
  platform::FileProblem why;
  std::optional<platform::InputFile> file = platform::InputFile::TryOpen(path, why);
  if (file) return std::move(*file);
  if (why.kind == platform::FileProblem::Kind::NotRegular)
    throw std::runtime_error(std::string("the ") + what + " " + path + " is not a file");
  throw std::runtime_error(std::string("cannot open the ") + what + " " + path + ": " + why.Reason());
}

// Copies [from, from+size) of `in` to the end of `out`, adding it to the
// checksum when one is wanted.
void CopyTail(const platform::InputFile& in, std::uint64_t from, std::uint64_t size, platform::ReplacementFile& out,
              PeChecksum* sum) {
  off_t pos = static_cast<off_t>(from);
  if (!sum) {
    std::uint64_t left = size;
    while (left > 0) {
      ssize_t n = copy_file_range(in.fd(), &pos, out.fd(), nullptr, left, 0);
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
    std::size_t n = 0;
    if (!in.ReadAt(static_cast<std::uint64_t>(pos), buffer.data(), want, &n)) IoFail("cannot read", in.path(), errno);
    if (n == 0) throw std::runtime_error("cannot read " + in.path() + ": it got shorter while being read");
    std::string_view chunk(buffer.data(), n);
    if (sum) sum->Add(chunk);
    out.Write(chunk);
    pos += static_cast<off_t>(n);
    size -= n;
  }
}

}  // namespace

void Run(const AddOverwrite& request) {
  const bool version = Lower(request.type) == "versioninfo";
  if (!version && Lower(request.type) != "icongroup") throw UsageError("unsupported resource type " + request.type);
  platform::InputFile in = OpenRegular(request.in, "input file");
  const std::uint64_t fileSize = in.size();

  std::string head = ReadAt(in, 0, std::min<std::uint64_t>(fileSize, kHeaderProbe));
  PeLayout layout;
  ResDirectory root;
  std::string image;
  try {
    layout = ParseHeaders(head, fileSize);
    image = layout.imageEnd <= head.size() ? head.substr(0, layout.imageEnd)
                                           : ReadAt(in, 0, layout.imageEnd);
    root = ReadResources(layout, image);
  } catch (const FormatError& e) {
    throw FormatError(request.in + ": " + e.what());
  }
  head.clear();

  platform::InputFile res = OpenRegular(request.res, version ? "version file" : "icon file");
  constexpr std::uint64_t kMaxIco = 64 << 20;
  const std::uint64_t maxRes = version ? 0xffff : kMaxIco;
  if (res.size() > maxRes)
    throw FormatError(request.res + (version ? ": too large for version information" : ": the icon file is too large"));
  try {
    std::string bytes = res.ReadAll(maxRes);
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
  platform::ReplacementFile out(target, 0600);
  PeChecksum sum;
  PeChecksum* wanted = layout.checkSum != 0 ? &sum : nullptr;
  if (wanted) sum.Add(rebuilt.bytes);
  out.Write(rebuilt.bytes);
  std::uint64_t tail = fileSize - layout.imageEnd;
  CopyTail(in, layout.imageEnd, tail, out, wanted);
  if (wanted) {
    std::string field(4, '\0');
    Put32(field, 0, sum.Finish(rebuilt.bytes.size() + tail));
    if (pwrite(out.fd(), field.data(), 4, rebuilt.checkSumOffset) != 4) IoFail("cannot write", out.path(), errno);
  }
  out.SetMode((outExists ? outStat.st_mode : in.mode()) & 07777);
  out.Commit();
}

}  // namespace tarvelo::rsrc
