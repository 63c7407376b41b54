#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "TestKit.h"
#include "config/CodePage.h"
#include "config/ConfigBlock.h"
#include "output/Assembly.h"
#include "output/LanguageStep.h"
#include "payloads/PayloadResource.h"
#include "platform/File.h"

namespace tarvelo {
namespace {

using testkit::ReadFile;
using testkit::ScratchDir;
using testkit::WriteFile;

// Everything the assembly reports, in order: "S:start" for AssemblyStarted,
// "S:<bytes>" per ArchiveCopied, "P" per pump.
std::string Shown(const BuildStatus& s) {
  switch (s.event) {
    case BuildEvent::AssemblyStarted: return "start";
    case BuildEvent::ArchiveCopied: return std::to_string(s.copiedBytes);
    default: return "unexpected event " + std::to_string(static_cast<int>(s.event));
  }
}

struct Recorder {
  std::vector<std::string> events;
  StatusSink sink() {
    return [this](const BuildStatus& s) { events.push_back("S:" + Shown(s)); };
  }
  UiPump pump() {
    return [this] { events.push_back("P"); };
  }
};

class Assembly : public testing::Test {
 protected:
  void SetUp() override { SetAnsiCodePage(CodePage::Utf8()); }

  InstallerSettings Request(const std::string& archive, const std::string& output) {
    InstallerSettings s;
    s.ArchiveFile = archive;
    s.SfxFile = output;
    s.Display = true;
    s.Title = "测试";
    s.RunPrograms = {"setup.exe"};
    return s;
  }

  // The module as the assembly writes it by default: with every language's texts added.
  static std::string Module() {
    return ModuleWithLanguages(ReadFile(testkit::BinPath("tarvelo-sfx.exe")), sfxwords::kAllLanguages);
  }

  ScratchDir dir;
  Recorder rec;
};

// The start, then the bytes copied so far after each chunk, each followed by a pump.
std::vector<std::string> ExpectedEvents(const std::vector<unsigned long long>& copied) {
  std::vector<std::string> e = {"S:start"};
  for (unsigned long long bytes : copied) {
    e.push_back("S:" + std::to_string(bytes));
    e.push_back("P");
  }
  return e;
}

const std::vector<unsigned long long> kMegabyteInChunks = {131072, 262144, 393216, 524288,
                                                           655360, 786432, 917504, 1000000};

TEST_F(Assembly, ChunksAndProgressFollowTheArchive) {
  const struct {
    std::size_t size;
    std::vector<unsigned long long> copied;
  } cases[] = {
      {0, {}},
      {999, {999}},
      {131072, {131072}},
      {1000000, kMegabyteInChunks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string archive = dir / "empty.7z";
    if (c.size == 0)
      WriteFile(archive, "");
    else
      archive = testkit::Make7zOfSize(dir, c.size);
    std::string output = dir / ("out-" + std::to_string(c.size) + ".exe");
    Recorder r;
    InstallerSettings s = Request(archive, output);
    AssembleInstaller(s, r.sink(), r.pump());
    EXPECT_EQ(r.events, ExpectedEvents(c.copied));
    EXPECT_EQ(ReadFile(output), Module() + BuildConfigBlock(s) + ReadFile(archive));
  }
}

TEST_F(Assembly, ModuleComesFirstAndWhole) {
  PayloadResource payload(kPayloadModule);
  std::string bytes(payload.Size(), '\0');
  std::string rest(1, '\0');
  EXPECT_EQ(payload.Read(bytes.data(), bytes.size()), bytes.size());
  EXPECT_EQ(payload.Read(rest.data(), 1), 0u);
  EXPECT_EQ(bytes, ReadFile(testkit::BinPath("tarvelo-sfx.exe")));
  EXPECT_EQ(bytes.substr(0, 2), "MZ");
  EXPECT_THROW(PayloadResource("FILE_NOTHING"), PayloadMissing);
}

TEST_F(Assembly, ModuleCarriesIconGroupVersionAndManifest) {
  std::string listing;
  ASSERT_EQ(testkit::RunShell("wrestool -l " + testkit::Quote(testkit::BinPath("tarvelo-sfx.exe")), &listing), 0);
  EXPECT_NE(listing.find("--type=14 --name=101 --language=0 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("--type=16 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("--type=24 --name=1 "), std::string::npos) << listing;
}

TEST_F(Assembly, SameRequestSameBytes) {
  std::string archive = testkit::Make7z(dir, "a.7z", {{"x.txt", "hello"}, {"sub/y.bin", testkit::NoiseBytes(300000)}});
  AssembleInstaller(Request(archive, dir / "1.exe"), rec.sink(), rec.pump());
  AssembleInstaller(Request(archive, dir / "2.exe"), rec.sink(), rec.pump());
  EXPECT_EQ(ReadFile(dir / "1.exe"), ReadFile(dir / "2.exe"));
}

TEST_F(Assembly, LongerExistingOutputIsCutToTheNewLength) {
  std::string archive = testkit::Make7z(dir, "a.7z", {{"x.txt", "hello"}});
  std::string output = dir / "out.exe";
  WriteFile(output, std::string(3 << 20, 'Z'));
  InstallerSettings s = Request(archive, output);
  AssembleInstaller(s, rec.sink(), rec.pump());
  EXPECT_EQ(ReadFile(output), Module() + BuildConfigBlock(s) + ReadFile(archive));
}

TEST_F(Assembly, ArchiveFromAPipeKeepsTheChunks) {
  // A pipe takes the plain read/write road; the chunks must stay whole.
  std::string fifo = dir / "archive.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string data = testkit::NoiseBytes(1000000);
  std::thread writer([&] {
    std::ofstream out(fifo, std::ios::binary);
    for (std::size_t i = 0; i < data.size(); i += 1000) out.write(data.data() + i, 1000), out.flush();
  });
  InstallerSettings s = Request(fifo, dir / "out.exe");
  AssembleInstaller(s, rec.sink(), rec.pump());
  writer.join();
  EXPECT_EQ(rec.events, ExpectedEvents(kMegabyteInChunks));
  EXPECT_EQ(ReadFile(dir / "out.exe"), Module() + BuildConfigBlock(s) + data);
}

TEST_F(Assembly, OutputThatCannotBeCreatedLeavesEverythingAsItWas) {
  std::string archive = testkit::Make7z(dir, "a.7z", {{"x.txt", "hello"}});
  std::filesystem::create_directory(dir / "folder");
  const struct {
    const char* name;
    std::string output;
  } cases[] = {
      {"empty path", ""},
      {"missing directory", dir / "missing/out.exe"},
      {"a directory", dir / "folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    EXPECT_THROW(AssembleInstaller(Request(archive, c.output), r.sink(), r.pump()), platform::FileError);
    EXPECT_EQ(r.events, ExpectedEvents({}));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
}

TEST_F(Assembly, ReadOnlyOutputIsUnchanged) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes to read-only files";
  std::string archive = testkit::Make7z(dir, "a.7z", {{"x.txt", "hello"}});
  std::string output = dir / "ro.exe";
  WriteFile(output, "keep me");
  chmod(output.c_str(), 0444);
  EXPECT_THROW(AssembleInstaller(Request(archive, output), rec.sink(), rec.pump()), platform::FileError);
  EXPECT_EQ(ReadFile(output), "keep me");
}

TEST_F(Assembly, ArchiveThatCannotBeOpenedLeavesModuleAndBlock) {
  std::filesystem::create_directory(dir / "folder");
  for (const std::string& archive : {std::string(), dir / "missing.7z", dir / "folder"}) {
    SCOPED_TRACE(archive);
    Recorder r;
    std::string output = dir / "out.exe";
    WriteFile(output, std::string(1 << 20, 'Z'));
    InstallerSettings s = Request(archive, output);
    EXPECT_THROW(AssembleInstaller(s, r.sink(), r.pump()), platform::FileError);
    EXPECT_EQ(r.events, ExpectedEvents({}));
    EXPECT_EQ(ReadFile(output), Module() + BuildConfigBlock(s));
  }
}

TEST_F(Assembly, OutputOverItsOwnArchiveIsRefusedBeforeAnythingIsTouched) {
  std::string archive = testkit::Make7z(dir, "a.7z", {{"x.txt", testkit::NoiseBytes(200000)}});
  const std::string original = ReadFile(archive);
  ASSERT_EQ(symlink(archive.c_str(), (dir / "link.exe").c_str()), 0);
  ASSERT_EQ(link(archive.c_str(), (dir / "hard.exe").c_str()), 0);
  ASSERT_EQ(symlink(archive.c_str(), (dir / "link.7z").c_str()), 0);
  const struct {
    const char* name;
    std::string archive, output;
  } cases[] = {
      {"same path", archive, archive},
      {"same file by another spelling", archive, dir.path().string() + "/./a.7z"},
      {"output is a symbolic link to the archive", archive, dir / "link.exe"},
      {"archive is a symbolic link to the output", dir / "link.7z", archive},
      {"hard link", archive, dir / "hard.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    EXPECT_THROW(AssembleInstaller(Request(c.archive, c.output), r.sink(), r.pump()), platform::FileError);
    EXPECT_EQ(r.events, ExpectedEvents({}));
    EXPECT_EQ(ReadFile(archive), original);
  }
}

TEST_F(Assembly, FigureKeepsGrowingPastTwoGibibytes) {
  // A sparse archive read into /dev/null: 2 GiB and one chunk, cheaply.
  std::string archive = dir / "huge.7z";
  WriteFile(archive, "7z");
  std::filesystem::resize_file(archive, (1ull << 31) + kArchiveChunk);
  std::vector<BuildStatus> reported;
  InstallerSettings s = Request(archive, "/dev/null");
  AssembleInstaller(s, [&](const BuildStatus& status) { reported.push_back(status); }, [] {});
  ASSERT_EQ(reported.size(), 1u + (1u << 31) / kArchiveChunk + 1u);
  EXPECT_EQ(reported[reported.size() - 2].copiedBytes, 2147483648u);
  EXPECT_EQ(reported.back().copiedBytes, 2147614720u);
}

TEST_F(Assembly, FullDiskIsAFailure) {
  std::string archive = testkit::Make7z(dir, "a.7z", {{"x.txt", "hello"}});
  EXPECT_THROW(AssembleInstaller(Request(archive, "/dev/full"), rec.sink(), rec.pump()), platform::FileError);
}

TEST_F(Assembly, WriteCutShortInTheArchiveIsAFailure) {
  // A file size limit stops the output partway through the archive copy.
  std::string archive = dir / "big.7z";
  WriteFile(archive, testkit::NoiseBytes(1000000));
  InstallerSettings s = Request(archive, dir / "out.exe");
  signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limited = old;
  limited.rlim_cur = Module().size() + BuildConfigBlock(s).size() + 300000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  EXPECT_THROW(AssembleInstaller(s, rec.sink(), rec.pump()), platform::FileError);
  setrlimit(RLIMIT_FSIZE, &old);
  // The chunks before the failure were reported; no success is implied.
  EXPECT_EQ(rec.events, ExpectedEvents({131072, 262144}));
}

}  // namespace
}  // namespace tarvelo
