// Large files decoded on two threads, split where 7zz's LZMA2 resets its
// dictionary (small blocks: -m0=LZMA2:c=1m with two encoder threads; the
// core keeps parts at least 8 MiB apart): every byte as 7zz x writes it, the
// parts written at their offsets, and a damaged part failing the file's CRC.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "MemoryInput.h"
#include "SfxCore.h"
#include "SfxTestKit.h"

using namespace sfxtest;

namespace {

class StdThreads : public sfxcore::Threads {
 public:
  void* Start(void (*fn)(void*), void* arg) override { return new std::thread(fn, arg); }
  void Join(void* handle) override {
    auto* t = static_cast<std::thread*>(handle);
    t->join();
    delete t;
  }
};

// Files in memory; positional writes recorded by thread.
class MemoryOutput : public sfxcore::Output {
 public:
  struct Entry {
    std::string bytes;
    bool finished = false, abandoned = false;
  };
  class File : public sfxcore::OutputFile {
   public:
    File(MemoryOutput* o, std::string path) : o_(o), path_(std::move(path)) {}
    bool Write(const void* data, std::size_t size) override {
      std::lock_guard<std::mutex> lock(o_->mutex_);
      o_->files[path_].bytes.append(static_cast<const char*>(data), size);
      return true;
    }
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
      std::lock_guard<std::mutex> lock(o_->mutex_);
      std::string& b = o_->files[path_].bytes;
      if (b.size() < offset + size) b.resize(static_cast<std::size_t>(offset + size));
      std::memcpy(b.data() + offset, data, size);
      o_->splitWriters.insert(std::this_thread::get_id());
      return true;
    }
    bool Finish(const sfxcore::ItemInfo&) override {
      std::lock_guard<std::mutex> lock(o_->mutex_);
      return o_->files[path_].finished = true;
    }
    void Abandon() override {
      std::lock_guard<std::mutex> lock(o_->mutex_);
      o_->files[path_].abandoned = true;
    }

   private:
    MemoryOutput* o_;
    std::string path_;
  };
  bool MakeDirectory(const std::string&) override { return true; }
  std::unique_ptr<sfxcore::OutputFile> CreateFile(const std::string& path) override {
    std::lock_guard<std::mutex> lock(mutex_);
    files[path] = Entry{};
    return std::unique_ptr<sfxcore::OutputFile>(new File(this, path));
  }
  bool FinishDirectory(const std::string&, const sfxcore::ItemInfo&) override { return true; }
  bool WritesAtOffsets() const override { return true; }

  std::map<std::string, Entry> files;
  std::set<std::thread::id> splitWriters;

 private:
  std::mutex mutex_;
};

// Compressible text with random stretches, so that both compressed and
// stored LZMA2 chunks occur.
std::string Mixed(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < size) {
    if (rng() % 3 == 0) {
      for (int i = 0; i < 40000; ++i) s += static_cast<char>(rng());
    } else {
      for (int i = 0; i < 1500; ++i) s += "line " + std::to_string(rng() % 1000) + " of the installer's payload\n";
    }
  }
  s.resize(size);
  return s;
}

std::string Random(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// 7zz with 1 MiB LZMA2 blocks (a dictionary reset each) over `files`.
std::string Pack(const TempDir& tmp, const std::map<std::string, std::string>& files) {
  fs::path src = tmp / "src";
  for (const auto& [name, bytes] : files) WriteFile(src / name, bytes);
  fs::path archive = tmp / "a.7z";
  std::string log;
  EXPECT_EQ(Run("cd " + Quote(src.string()) + " && 7zz a -bd -mx1 -m0=LZMA2:d=1m:c=1m -mmt2 " +
                    Quote(archive.string()) + " .",
                &log),
            0)
      << log;
  return ReadFile(archive);
}

struct SplitCase {
  const char* name;
  std::map<std::string, std::string> files;
};

TEST(SplitFiles, LargeFilesDecodedOnTwoThreadsMatch7zz) {
  const SplitCase cases[] = {
      {"one large file", {{"big.bin", Mixed(17 << 20, 1)}}},
      {"small files around large ones",
       {{"a.txt", "first\n"}, {"big.bin", Mixed(12 << 20, 2)}, {"mid.bin", Mixed(1536 << 10, 3)},
        {"random.bin", Random(5 << 20, 4)}, {"z.txt", "last\n"}}},
  };
  for (const SplitCase& c : cases) {
    TempDir tmp;
    std::string archive = Pack(tmp, c.files);
    sfxcore::MemoryInput in(archive.data(), archive.size());
    sfxcore::Archive a;
    ASSERT_TRUE(a.Open(in, 0).ok()) << c.name;
    MemoryOutput out;
    sfxcore::Progress progress;
    StdThreads threads;
    sfxcore::Result r = a.Extract(out, progress, &threads);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r;
    for (const auto& [name, bytes] : c.files) {
      const MemoryOutput::Entry& e = out.files[name];
      EXPECT_TRUE(e.finished && !e.abandoned) << c.name << ": " << name;
      EXPECT_TRUE(e.bytes == bytes) << c.name << ": " << name << " differs (" << e.bytes.size() << " bytes)";
    }
    // Which thread takes which part is the scheduler's choice; that parts were written at offsets is not.
    EXPECT_GE(out.splitWriters.size(), 1u) << c.name << ": no file was split";

    // The native tool on disk (pwrite), with and without its second thread, against 7zz x.
    fs::path archivePath = tmp / "a.7z";
    for (const char* jobs : {"", " -j1"}) {
      fs::path ours = tmp / (std::string("ours") + jobs), ref = tmp / "ref";
      std::string log;
      ASSERT_EQ(Unsfx(Quote(archivePath.string()) + jobs + " -o " + Quote(ours.string()), &log), 0) << log;
      if (!fs::exists(ref)) {
        ASSERT_EQ(sfxtest::Run("7zz x -bd -y " + Quote(archivePath.string()) + " -o" + Quote(ref.string()), &log), 0)
            << log;
      }
      EXPECT_EQ(CompareTrees(ours, ref), "") << c.name << jobs;
    }
  }
}

// A byte changed in a stored chunk of the file's second half decodes without
// complaint; only the CRC over both threads' parts can catch it.
TEST(SplitFiles, DamagedPartFailsTheWholeFile) {
  TempDir tmp;
  std::string archive = Pack(tmp, {{"random.bin", Random(12 << 20, 5)}});
  archive[archive.size() * 3 / 4] ^= 0x5A;
  WriteFile(tmp / "bad.7z", archive);
  sfxcore::MemoryInput in(archive.data(), archive.size());
  sfxcore::Archive a;
  ASSERT_TRUE(a.Open(in, 0).ok());
  MemoryOutput out;
  sfxcore::Progress progress;
  StdThreads threads;
  sfxcore::Result r = a.Extract(out, progress, &threads);
  EXPECT_EQ(r.exitCode(), 2) << r;
  EXPECT_EQ(r.detail, "random.bin") << r;
  EXPECT_TRUE(out.files["random.bin"].abandoned);
  EXPECT_FALSE(out.files["random.bin"].finished);
  EXPECT_GE(out.splitWriters.size(), 1u) << "the file was not split";

  std::string log;
  EXPECT_EQ(Unsfx(Quote((tmp / "bad.7z").string()) + " -o " + Quote((tmp / "out").string()), &log), 2) << log;
  EXPECT_FALSE(fs::exists(tmp / "out" / "random.bin")) << "a half-checked file was left behind";
}

}  // namespace
