// Fuzzes the 7z reader and the decoders: the input is an archive; whatever
// opens is extracted into a sink that only counts, with a cap on the output.
#include <cstring>
#include <string>

#include "MemoryInput.h"
#include "SfxCore.h"

namespace {

using MemoryFile = sfxcore::MemoryInput;

class Sink : public sfxcore::Output, public sfxcore::Progress {
 public:
  class File : public sfxcore::OutputFile {
   public:
    explicit File(Sink* s) : s_(s) {}
    bool Write(const void*, std::size_t size) override { return s_->bytes += size, true; }
    bool Finish(const sfxcore::ItemInfo&) override { return true; }
    void Abandon() override {}
    Sink* s_;
  };
  bool MakeDirectory(const std::string&) override { return true; }
  std::unique_ptr<sfxcore::OutputFile> CreateFile(const std::string&) override {
    return std::unique_ptr<sfxcore::OutputFile>(new File(this));
  }
  bool FinishDirectory(const std::string&, const sfxcore::ItemInfo&) override { return true; }
  // Tiny inputs may declare huge outputs: stop after 32 MiB.
  bool Cancelled() override { return bytes > (32u << 20); }
  std::uint64_t bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryFile file(data, size);
  sfxcore::Archive archive;
  if (!archive.Open(file, 0).ok()) return 0;
  // A dictionary the module would have to allocate anyway; skip the huge ones here.
  if (archive.Summary().dictionaryBytes > (64u << 20)) return 0;
  Sink sink;
  archive.Extract(sink, sink);
  return 0;
}
