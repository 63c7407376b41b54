#include "output/Assembly.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "config/CodePage.h"
#include "config/ConfigBlock.h"
#include "output/LanguageStep.h"
#include "payloads/PayloadResource.h"
#include "platform/File.h"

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
  ChunkCopier(platform::InputFile& in, platform::OutputFile& out) : in_(in), out_(out), kernel_(IsRegular(in.fd()) && IsRegular(out.fd())) {}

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
        throw platform::FileError("copy " + in_.path() + " to", out_.path(), platform::FileProblem::System(errno));
      }
    }
    std::size_t n = in_.Read(buffer, size - done);
    out_.Write(buffer, n);
    return done + n;
  }

 private:
  platform::InputFile& in_;
  platform::OutputFile& out_;
  bool kernel_;
};

[[noreturn]] void RefuseSameFile(const std::string& archive) {
  throw platform::FileError("refusing to write the installer over its own archive " + archive, std::string(), 0);
}

// The installer's first part: the module payload with the texts of
// `languages` added (output/LanguageStep.h).
void WriteModule(sfxwords::LanguageSet languages, platform::OutputFile& out) {
  PayloadResource module(kPayloadModule);
  if (!(languages & ~sfxwords::kBuiltIn)) {
    CopyPayload(module, out);
    return;
  }
  std::string bytes(module.Size(), '\0');
  std::size_t got = 0;
  while (std::size_t n = module.Read(bytes.data() + got, bytes.size() - got)) got += n;
  bytes.resize(got);
  const std::string withLanguages = ModuleWithLanguages(std::move(bytes), languages);
  out.Write(withLanguages);
}

}  // namespace

void CopyPayload(PayloadResource& payload, platform::OutputFile& out) {
  char buffer[8192];
  while (std::size_t n = payload.Read(buffer, sizeof buffer)) out.Write(buffer, n);
}

void AssembleInstaller(const InstallerSettings& settings, const StatusSink& status, const UiPump& pump) {
  const CodePage& page = AnsiCodePage();
  status({BuildEvent::AssemblyStarted});
  if (platform::SameExistingFile(settings.SfxFile, settings.ArchiveFile)) RefuseSameFile(settings.ArchiveFile);

  // A list that names no language is refused before the output is touched.
  const sfxwords::LanguageSet languages = ParseLanguages(settings.Languages);
  platform::OutputFile out = platform::OutputFile::Create(settings.SfxFile);
  WriteModule(languages, out);
  std::string block = BuildConfigBlock(settings, page);
  out.Write(block);

  platform::InputFile archive = platform::InputFile::OpenStream(settings.ArchiveFile);
  // The paths were checked above; this catches a swap in between, which
  // would otherwise append the file to itself without end.
  if (platform::SameOpenFile(archive.fd(), out.fd())) RefuseSameFile(settings.ArchiveFile);

  auto buffer = std::make_unique<char[]>(kArchiveChunk);
  ChunkCopier copier(archive, out);
  unsigned long long total = 0;
  while (std::size_t n = copier.Copy(buffer.get(), kArchiveChunk)) {
    total += n;
    status({BuildEvent::ArchiveCopied, total});
    pump();
  }
  out.Close();
}

}  // namespace tarvelo
