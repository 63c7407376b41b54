#include "output/Assembly.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "config/CodePage.h"
#include "config/ConfigBlock.h"
#include "output/FileIo.h"
#include "output/LanguageStep.h"
#include "payloads/PayloadResource.h"

namespace tarvelo {
namespace {

bool IsRegular(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// One archive chunk: up to size bytes, fewer only at the end of the archive.
// The kernel copies without a trip through user space where it can.
class ChunkCopier {
 public:
  ChunkCopier(File& in, File& out) : in_(in), out_(out), kernel_(IsRegular(in.fd()) && IsRegular(out.fd())) {}

  std::size_t Copy(char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (kernel_ && done < size) {
      ssize_t n = copy_file_range(in_.fd(), nullptr, out_.fd(), nullptr, size - done, 0);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n == 0) {
        return done;
      } else if (errno == EINTR) {
        continue;
      } else if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF ||
                 errno == ETXTBSY) {
        kernel_ = false;
      } else {
        ThrowIoError("cannot copy " + in_.path() + " to", out_.path(), errno);
      }
    }
    std::size_t n = in_.ReadFull(buffer, size - done);
    out_.WriteAll(buffer, n);
    return done + n;
  }

 private:
  File& in_;
  File& out_;
  bool kernel_;
};

[[noreturn]] void RefuseSameFile(const std::string& archive) {
  throw IoError("refusing to write the installer over its own archive " + archive);
}

// The installer's first part: the module payload with the texts of
// `languages` added (output/LanguageStep.h).
void WriteModule(sfxwords::LanguageSet languages, File& out) {
  PayloadResource module(kPayloadModel);
  if (!(languages & ~sfxwords::kBuiltIn)) {
    CopyPayload(module, out);
    return;
  }
  std::string bytes(module.Size(), '\0');
  std::size_t got = 0;
  while (std::size_t n = module.Read(bytes.data() + got, bytes.size() - got)) got += n;
  bytes.resize(got);
  const std::string withLanguages = ModuleWithLanguages(std::move(bytes), languages);
  out.WriteAll(withLanguages.data(), withLanguages.size());
}

}  // namespace

void AssembleInstaller(const InstallerSettings& settings, const StatusSink& status, const UiPump& pump) {
  const CodePage& page = AnsiCodePage();
  status(page.FromUtf8Lossy("开始转换"));
  if (SameExistingFile(settings.SfxFile, settings.ArchiveFile)) RefuseSameFile(settings.ArchiveFile);

  // A list that names no language is refused before the output is touched.
  const sfxwords::LanguageSet languages = ParseLanguages(settings.Languages);
  File out = File::CreateForWriting(settings.SfxFile);
  WriteModule(languages, out);
  std::string block = BuildConfigBlock(settings, page);
  out.WriteAll(block.data(), block.size());

  File archive = File::OpenForReading(settings.ArchiveFile);
  // The paths were checked above; this catches a swap in between, which
  // would otherwise append the file to itself without end.
  if (SameOpenFile(archive, out)) RefuseSameFile(settings.ArchiveFile);

  auto buffer = std::make_unique<char[]>(kArchiveChunk);
  const std::string prefix = page.FromUtf8Lossy("已转换");
  ChunkCopier copier(archive, out);
  unsigned long long total = 0;
  while (std::size_t n = copier.Copy(buffer.get(), kArchiveChunk)) {
    total += n;
    status(prefix + std::to_string(total / 1000) + "K");
    pump();
  }
  archive.Close();
  out.Close();
}

}  // namespace tarvelo
