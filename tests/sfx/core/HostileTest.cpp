// Damaged, unsupported and hostile archives: refused with exit code 2 before
// anything is written; 64-bit sizes and offsets.
#include <gtest/gtest.h>

#include <ostream>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdio>
#include <cstring>

#include "MemoryInput.h"
#include "SfxCore.h"
#include "SfxTestKit.h"

using namespace sfxtest;

namespace {

// Runs the tool on `input`; the target folder must not appear on refusal.
int ExtractInto(const fs::path& input, const fs::path& out, std::string* log) {
  return Unsfx(Quote(input.string()) + " -o " + Quote(out.string()), log);
}

struct NameCase {
  const char* label;
  std::vector<Item> items;
  const char* reason;  // part of the message
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class UnsafeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(UnsafeNames, AreRefusedBeforeAnythingIsWritten) {
  TempDir tmp;
  fs::path in = tmp / "in.7z";
  Write7z(GetParam().items).WriteTo(in);
  std::string log;
  EXPECT_EQ(ExtractInto(in, tmp / "target" / "out", &log), 2) << log;
  EXPECT_NE(log.find(GetParam().reason), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(tmp / "target"));
  EXPECT_FALSE(fs::exists(tmp / "evil.txt"));
}

Item F(const std::u16string& name) { return Item{name, "payload", false}; }
Item D(const std::u16string& name) { return Item{name, "", true}; }

const NameCase kNames[] = {
    {"DotDot", {F(u"ok.txt"), F(u"../evil.txt")}, ".."},
    {"DotDotInside", {F(u"a/b/../../../evil.txt")}, ".."},
    {"BackslashDotDot", {F(u"a\\..\\..\\evil.txt")}, ".."},
    {"Absolute", {F(u"/tmp/evil.txt")}, "absolute path"},
    {"AbsoluteBackslash", {F(u"\\evil.txt")}, "absolute path"},
    {"DriveLetter", {F(u"C:evil.txt")}, "colon"},
    {"Stream", {F(u"file.txt:hidden")}, "colon"},
    {"DeviceName", {F(u"sub/CON")}, "device name"},
    {"DeviceWithExtension", {F(u"nul.txt")}, "device name"},
    {"DeviceSuperscript", {F(u"COM\u00B9.log")}, "device name"},
    {"Wildcard", {F(u"what?.txt")}, "does not allow"},
    {"CaseClash", {F(u"Readme.TXT"), F(u"readme.txt")}, "same file"},
    {"CyrillicCaseClash", {F(u"\u0424\u0430\u0439\u043B"), F(u"\u0444\u0430\u0439\u043B")}, "same file"},
    {"Duplicate", {F(u"a/x.txt"), F(u"a\\x.txt")}, "same file"},
    {"FileWhereFolderGoes", {F(u"dir"), F(u"DIR/inner.txt")}, "same file"},
    {"FolderAndFile", {D(u"Thing"), F(u"thing")}, "same file"},
    {"Empty", {F(u"")}, "empty name"},
    {"TrailingDot", {F(u"dir./a.txt")}, "ends in a dot or space"},
    {"TrailingSpace", {F(u"a.txt ")}, "ends in a dot or space"},
    {"OnlyDotsAndSpaces", {F(u"ok/. ./a.txt")}, "ends in a dot or space"},
    {"ThreeDots", {F(u"...")}, "ends in a dot or space"},
    {"DotAloneAsAFile", {F(u"./.")}, "empty name"},
    {"ArmenianCaseClash", {F(u"\u0561\u0562"), F(u"\u0531\u0532")}, "same file"},
    {"GreekFinalSigmaClash", {F(u"\u03C2"), F(u"\u03C3")}, "same file"},
    {"ClashDeepInside", {F(u"x/y/\u01C6/z"), F(u"X/Y/\u01C4/Z")}, "same file"},
};
INSTANTIATE_TEST_SUITE_P(Hostile, UnsafeNames, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Names, SafeOnesAreNormalized) {
  std::string n;
  EXPECT_EQ(sfxcore::CheckName("a\\b/./c.txt", &n), sfxcore::NameRule::None);
  EXPECT_EQ(n, "a/b/c.txt");
  EXPECT_EQ(sfxcore::CheckName("a/..b/c..d/CONSOLE.txt", &n), sfxcore::NameRule::None);
  EXPECT_EQ(n, "a/..b/c..d/CONSOLE.txt");
  EXPECT_EQ(sfxcore::CheckName("dir/", &n), sfxcore::NameRule::None);
  EXPECT_EQ(n, "dir");
  EXPECT_EQ(sfxcore::CheckName("./a/./b", &n), sfxcore::NameRule::None);
  EXPECT_EQ(n, "a/b");
  n = "unchanged";
  EXPECT_EQ(sfxcore::CheckName("./", &n), sfxcore::NameRule::None);  // the target folder itself
  EXPECT_EQ(n, "");
  EXPECT_EQ(sfxcore::CheckName(".a/b.c/ x", &n), sfxcore::NameRule::None);  // a leading dot or space is fine
  EXPECT_EQ(n, ".a/b.c/ x");
}

class Damaged : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(tmp_ / "src" / "a.txt", std::string(300000, 'a') + "end");
    std::string mixed;
    for (int i = 0; i < 50000; ++i) mixed += std::to_string(i * 31337);
    WriteFile(tmp_ / "src" / "b.txt", mixed);
  }
  fs::path Pack(const std::string& switches) {
    fs::path a = tmp_ / "a.7z";
    fs::remove(a);
    std::string out;
    EXPECT_EQ(sfxtest::Run("cd " + Quote((tmp_ / "src").string()) + " && 7zz a -bd " + switches + " " + Quote(a.string()) + " .",
                  &out),
              0)
        << out;
    return a;
  }
  int Extract(const std::string& bytes, std::string* log) {
    WriteFile(tmp_ / "bad.7z", bytes);
    fs::remove_all(tmp_ / "out");
    return ExtractInto(tmp_ / "bad.7z", tmp_ / "out", log);
  }
  TempDir tmp_;
};

TEST_F(Damaged, TruncatedArchivesAreRefusedAndNothingIsWritten) {
  std::string bytes = ReadFile(Pack(""));
  for (std::size_t keep : {std::size_t(3), std::size_t(32), bytes.size() / 2, bytes.size() - 1}) {
    std::string log;
    EXPECT_EQ(Extract(bytes.substr(0, keep), &log), 2) << keep << ": " << log;
    EXPECT_FALSE(fs::exists(tmp_ / "out")) << keep;
  }
}

TEST_F(Damaged, FlippedDataByteFailsTheCrcAndRemovesThatFile) {
  std::string bytes = ReadFile(Pack("-m0=Copy"));
  // a.txt's bytes come first in the pack stream; spoil the middle of them.
  std::size_t at = 32 + 1000;
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
  std::string log;
  EXPECT_EQ(Extract(bytes, &log), 2) << log;
  EXPECT_NE(log.find("CRC"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(tmp_ / "out" / "a.txt"));
}

TEST_F(Damaged, FlippedBytesInCompressedDataOrHeaderAreRefused) {
  std::string good = ReadFile(Pack("-mx1"));
  for (std::size_t at : {std::size_t(12), std::size_t(40), good.size() / 2, good.size() - 10}) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    std::string log;
    EXPECT_EQ(Extract(bytes, &log), 2) << at << ": " << log;
    // Whatever was written is whole: a.txt, when present, is correct.
    if (fs::exists(tmp_ / "out" / "a.txt")) {
      EXPECT_EQ(ReadFile(tmp_ / "out" / "a.txt"), ReadFile(tmp_ / "src" / "a.txt"));
    }
    EXPECT_FALSE(fs::exists(tmp_ / "out" / "b.txt")) << at;
  }
}

struct RefusedCase {
  const char* label;
  const char* switches;
  const char* named;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class Refused : public Damaged, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, UnsupportedMethodsAndEncryptionAreNamed) {
  fs::path a = Pack(GetParam().switches);
  std::string log;
  EXPECT_EQ(ExtractInto(a, tmp_ / "out", &log), 2) << log;
  EXPECT_NE(log.find(GetParam().named), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(tmp_ / "out"));
}

const RefusedCase kRefused[] = {
    {"PPMd", "-m0=PPMd", "PPMD"},
    {"BZip2", "-m0=BZip2", "BZip2"},
    {"Deflate", "-m0=Deflate", "Deflate"},
    {"Aes", "-psecret -mhe=off", "7zAES"},
    {"EncryptedHeader", "-psecret -mhe=on", "file list is encrypted"},
};
INSTANTIATE_TEST_SUITE_P(Methods, Refused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Crafted, UnknownMethodIsNamedById) {
  TempDir tmp;
  WriterOptions o;
  o.method = "\x7F\x01";
  Write7z({F(u"x.bin")}, o).WriteTo(tmp / "a.7z");
  std::string log;
  EXPECT_EQ(ExtractInto(tmp / "a.7z", tmp / "out", &log), 2);
  EXPECT_NE(log.find("ID 7F01"), std::string::npos) << log;
}

TEST(Crafted, EveryKnownRefusedMethodIsNamed) {
  const std::pair<const char*, const char*> kIds[] = {
      {"\x02\x03\x02", "Swap2"}, {"\x02\x03\x04", "Swap4"}, {"\x0B", "RISCV"},       {"\x07", "ARM"},
      {"\x08", "ARMT"},         {"\x05", "PPC"},         {"\x09", "SPARC"},         {"\x06", "IA64"},
      {"\x04\x01\x09", "Deflate64"}};
  for (auto [id, name] : kIds) {
    TempDir tmp;
    WriterOptions o;
    o.method = id;
    Write7z({F(u"x.bin")}, o).WriteTo(tmp / "a.7z");
    std::string log;
    EXPECT_EQ(ExtractInto(tmp / "a.7z", tmp / "out", &log), 2) << name;
    EXPECT_NE(log.find(std::string(": ") + name), std::string::npos) << log;
  }
}

TEST(Crafted, DotEntryIsTheTargetItself) {
  TempDir tmp;
  Write7z({D(u"."), F(u"./a.txt"), D(u"./sub"), F(u"./sub/./b.txt")}).WriteTo(tmp / "a.7z");
  std::string log;
  ASSERT_EQ(ExtractInto(tmp / "a.7z", tmp / "out", &log), 0) << log;
  EXPECT_EQ(ReadFile(tmp / "out" / "a.txt"), "payload");
  EXPECT_EQ(ReadFile(tmp / "out" / "sub" / "b.txt"), "payload");
}

TEST(Crafted, EmptyArchiveExtractsNothing) {
  TempDir tmp;
  Write7z({}).WriteTo(tmp / "a.7z");
  std::string log;
  EXPECT_EQ(ExtractInto(tmp / "a.7z", tmp / "out", &log), 0) << log;
  EXPECT_TRUE(fs::is_empty(tmp / "out"));
}

// Data placed beyond 4 GiB in a sparse file: offsets are 64-bit all the way.
TEST(Crafted, PackedDataBeyondFourGiB) {
  TempDir tmp;
  WriterOptions o;
  o.packPos = (5ull << 30) + 12345;
  Write7z({F(u"far/away.txt"), Item{u"second.txt", "second file", false}}, o).WriteTo(tmp / "far.7z");
  std::string log;
  ASSERT_EQ(ExtractInto(tmp / "far.7z", tmp / "out", &log), 0) << log;
  EXPECT_EQ(ReadFile(tmp / "out" / "far" / "away.txt"), "payload");
  EXPECT_EQ(ReadFile(tmp / "out" / "second.txt"), "second file");
}

// A file of more than 4 GiB (a hole of zeros), decoded through the core
// without writing it anywhere.
class CountingOutput : public sfxcore::Output {
 public:
  class File : public sfxcore::OutputFile {
   public:
    explicit File(CountingOutput* o) : o_(o) {}
    bool Write(const void*, std::size_t size) override { return o_->bytes += size, true; }
    bool Finish(const sfxcore::ItemInfo&) override { return ++o_->finished, true; }
    void Abandon() override { ++o_->abandoned; }
    CountingOutput* o_;
  };
  bool MakeDirectory(const std::string&) override { return true; }
  std::unique_ptr<sfxcore::OutputFile> CreateFile(const std::string&) override {
    if (failCreate) return nullptr;
    return std::unique_ptr<sfxcore::OutputFile>(new File(this));
  }
  bool FinishDirectory(const std::string&, const sfxcore::ItemInfo&) override { return true; }
  std::uint64_t bytes = 0;
  int finished = 0, abandoned = 0;
  bool failCreate = false;
};

class PosixFile : public sfxcore::InputFile {
 public:
  explicit PosixFile(const fs::path& p) : path_(p), f_(std::fopen(p.c_str(), "rb")) {}
  ~PosixFile() override { std::fclose(f_); }
  std::uint64_t Size() override { return static_cast<std::uint64_t>(fs::file_size(path_)); }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) override {
    *got = static_cast<std::size_t>(pread(fileno(f_), buffer, size, static_cast<off_t>(offset)));
    return true;
  }
  fs::path path_;
  FILE* f_;
};

// The crafted archive served from memory, its holes as zeros: no disk involved.
class HoleFile : public sfxcore::InputFile {
 public:
  explicit HoleFile(const Crafted& c) : c_(c) {}
  std::uint64_t Size() override { return c_.size; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) override {
    if (offset >= c_.size) return *got = 0, true;
    if (size > c_.size - offset) size = static_cast<std::size_t>(c_.size - offset);
    char* out = static_cast<char*>(buffer);
    std::memset(out, 0, size);
    for (auto& [at, bytes] : c_.parts) {
      std::uint64_t lo = std::max<std::uint64_t>(at, offset), hi = std::min<std::uint64_t>(at + bytes.size(), offset + size);
      if (lo < hi) std::memcpy(out + (lo - offset), bytes.data() + (lo - at), static_cast<std::size_t>(hi - lo));
    }
    *got = size;
    return true;
  }

 private:
  const Crafted& c_;
};

TEST(Crafted, FileLargerThanFourGiB) {
  TempDir tmp;
  const std::uint64_t big = (4ull << 30) + 17;
  Item huge{u"huge.bin", "", false, false, big};
  Crafted archive = Write7z({huge, F(u"after.txt")});
  archive.WriteTo(tmp / "big.7z");  // sparse: only the header is read by --list
  std::string log;
  ASSERT_EQ(Unsfx(Quote((tmp / "big.7z").string()) + " --list", &log), 0) << log;
  EXPECT_NE(log.find("          4294967313  huge.bin"), std::string::npos) << log;

  HoleFile in(archive);
  sfxcore::Archive a;
  ASSERT_TRUE(a.Open(in, 0).ok());
  EXPECT_EQ(a.Summary().totalBytes, big + 7);
  CountingOutput out;
  sfxcore::Progress progress;
  sfxcore::Result r = a.Extract(out, progress);
  EXPECT_TRUE(r.ok()) << r;
  EXPECT_EQ(out.bytes, big + 7);
  EXPECT_EQ(out.finished, 2);
}

class CancelAfter : public sfxcore::Progress {
 public:
  bool Cancelled() override { return polls++ > 2; }
  int polls = 0;
};

TEST(Core, CancelAndWriteFailureGiveTheirCodesAndLeaveNoHalfFile) {
  TempDir tmp;
  Write7z({Item{u"one.txt", std::string(3 << 20, 'x'), false}}).WriteTo(tmp / "a.7z");
  PosixFile in(tmp / "a.7z");
  sfxcore::Archive a;
  ASSERT_TRUE(a.Open(in, 0).ok());
  CountingOutput out;
  CancelAfter cancel;
  sfxcore::Result r = a.Extract(out, cancel);
  EXPECT_EQ(r.exitCode(), 1);
  EXPECT_EQ(out.abandoned, 1);
  EXPECT_EQ(out.finished, 0);

  CountingOutput failing;
  failing.failCreate = true;
  sfxcore::Progress progress;
  r = a.Extract(failing, progress);
  EXPECT_EQ(r.exitCode(), 3);
  EXPECT_EQ(r.problem, sfxcore::Problem::CannotCreateFile);
  EXPECT_EQ(r.detail, "one.txt");
}

}  // namespace

namespace {

// std::thread behind the core's Threads interface, as the tool has it.
class TestThreads : public sfxcore::Threads {
 public:
  void* Start(void (*fn)(void*), void* arg) override { return new std::thread(fn, arg); }
  void Join(void* h) override {
    auto* t = static_cast<std::thread*>(h);
    t->join();
    delete t;
  }
};

// Counts what the core asks for, from any thread.
class ThreadSafeOutput : public sfxcore::Output {
 public:
  class File : public sfxcore::OutputFile {
   public:
    explicit File(ThreadSafeOutput* o) : o_(o) {}
    bool Write(const void*, std::size_t) override { return true; }
    bool Finish(const sfxcore::ItemInfo&) override { return ++o_->finished, true; }
    void Abandon() override { ++o_->abandoned; }
    ThreadSafeOutput* o_;
  };
  bool MakeDirectory(const std::string&) override { return true; }
  std::unique_ptr<sfxcore::OutputFile> CreateFile(const std::string&) override {
    ++created;
    return std::unique_ptr<sfxcore::OutputFile>(new File(this));
  }
  bool FinishDirectory(const std::string&, const sfxcore::ItemInfo&) override { return true; }
  std::atomic<int> created{0}, finished{0}, abandoned{0};
};

// Keeps its bytes alive for the reader.
struct MemoryFile : std::string, sfxcore::MemoryInput {
  explicit MemoryFile(std::string b) : std::string(std::move(b)), sfxcore::MemoryInput(data(), size()) {}
};

// A CRC failure on the second thread is what the run reports, not a mere stop.
TEST(Threads, AnErrorOnEitherThreadIsReportedByName) {
  std::string big(4 << 20, 'b');
  for (int spoil : {0, 1}) {
    std::string archive =
        Write7z({Item{u"first.bin", std::string(4 << 20, 'a'), false}, Item{u"second.bin", big, false}}).Flat();
    std::size_t at = 32 + (spoil ? (4u << 20) + 100 : 100);
    archive[at] = static_cast<char>(archive[at] ^ 1);
    MemoryFile in(archive);
    sfxcore::Archive a;
    ASSERT_TRUE(a.Open(in, 0).ok());
    ThreadSafeOutput out;
    sfxcore::Progress progress;
    TestThreads threads;
    sfxcore::Result r = a.Extract(out, progress, &threads);
    EXPECT_EQ(r.exitCode(), 2);
    EXPECT_EQ(r.detail, spoil ? "second.bin" : "first.bin") << r;
    EXPECT_EQ(out.created, out.finished + out.abandoned);  // nothing left open
  }
}

TEST(Threads, CancelStopsBothThreadsAndLeavesNoHalfFile) {
  TempDir tmp;
  std::string text;
  for (std::uint64_t i = 0; text.size() < (6u << 20); ++i) text += std::to_string(i * 7919) + "\n";
  WriteFile(tmp / "src" / "a.txt", text);
  WriteFile(tmp / "src" / "b.txt", text.substr(1000));
  std::string log;
  ASSERT_EQ(sfxtest::Run("cd " + Quote((tmp / "src").string()) + " && 7zz a -bd -m0=LZMA2:d=1m:c=1m -mmt=2 " +
                             Quote((tmp / "a.7z").string()) + " .",
                         &log),
            0)
      << log;
  MemoryFile in(ReadFile(tmp / "a.7z"));
  sfxcore::Archive a;
  ASSERT_TRUE(a.Open(in, 0).ok());
  ThreadSafeOutput out;
  CancelAfter cancel;
  TestThreads threads;
  sfxcore::Result r = a.Extract(out, cancel, &threads);
  EXPECT_EQ(r.exitCode(), 1);
  EXPECT_EQ(out.finished, 0);
  EXPECT_EQ(out.created, out.abandoned);
}

}  // namespace
