// tarvelo-unsfx INPUT -o DIR | --list | --print-config
// Extracts an installer's archive (or a bare .7z) exactly as the module would,
// with the module's exit codes.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "PosixIo.h"
#include "platform/Folder.h"
#include "TarveloVersion.h"
#include "SfxCore.h"
#include "Words.h"

namespace {

// The second decoding thread, with a timed wait so progress keeps flowing.
class StdThreads : public sfxcore::Threads {
  struct Job {
    std::atomic<bool> done{false};
    std::thread thread;
  };

 public:
  void* Start(void (*fn)(void*), void* arg) override {
    Job* job = new Job;
    job->thread = std::thread([this, job, fn, arg] {
      try {
        fn(arg);
      } catch (const std::bad_alloc&) {
        noMemory = true;  // that thread's units are then missing: the run fails
      }
      job->done = true;
    });
    return job;
  }
  void Join(void* handle) override {
    Job* job = static_cast<Job*>(handle);
    job->thread.join();
    delete job;
  }
  bool Wait(void* handle, unsigned milliseconds) override {
    Job* job = static_cast<Job*>(handle);
    for (unsigned waited = 0; !job->done && waited < milliseconds; waited += 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!job->done) return false;
    Join(handle);
    return true;
  }
  std::atomic<bool> noMemory{false};
};

int Usage() {
  std::fprintf(stderr,
               "usage: tarvelo-unsfx INPUT -o DIR [-j1] extract into DIR (-j1: one thread)\n"
               "       tarvelo-unsfx INPUT --list      list names and sizes\n"
               "       tarvelo-unsfx INPUT --print-config  print the configuration block\n"
               "       tarvelo-unsfx --version\n");
  return sfxcore::kDamaged;
}

// Says what happened in the locale's language (Chinese or English) and ends with its code.
int Fail(const sfxcore::Result& r) {
  std::fprintf(stderr, "tarvelo-unsfx: %s\n", sfxwords::Describe(r, sfxwords::LanguageOfEnvironment()).c_str());
  return r.exitCode();
}

int Main(int argc, char** argv) {
  std::string input, outDir;
  bool list = false, printConfig = false, haveOut = false, oneThread = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--list") list = true;
    else if (a == "--print-config") printConfig = true;
    else if (a == "-j1") oneThread = true;
    else if (a == "-o") {
      if (++i >= argc) return Usage();
      outDir = argv[i];
      haveOut = true;
    } else if (a.size() > 2 && a.compare(0, 2, "-o") == 0) {
      outDir = a.substr(2);
      haveOut = true;
    } else if (a.empty() || a[0] == '-' || !input.empty()) {
      return Usage();
    } else {
      input = a;
    }
  }
  if (input.empty() || (int(list) + int(printConfig) + int(haveOut)) != 1 || (haveOut && outDir.empty()))
    return Usage();

  unsfx::PosixInput file;
  if (!file.Open(input)) return Fail({sfxcore::Problem::CannotReadInstaller, input});
  sfxcore::Located loc;
  sfxcore::Result r = sfxcore::LocateArchive(file, &loc);
  if (!r.ok()) return Fail(r);
  if (printConfig) {
    sfxcore::Config cfg = sfxcore::ParseConfig(loc.block);
    for (const auto& kv : cfg.entries) std::printf("%s = %s\n", kv.first.c_str(), kv.second.c_str());
    return sfxcore::kInstalled;
  }
  sfxcore::Archive archive;
  r = archive.Open(file, loc.archiveOffset);
  if (!r.ok()) return Fail(r);
  if (list) {
    for (const sfxcore::Entry& e : archive.Entries()) {
      if (e.isDirectory) std::printf("%20s  %s/\n", "", e.path.c_str());
      else std::printf("%20llu  %s\n", static_cast<unsigned long long>(e.size), e.path.c_str());
    }
    return sfxcore::kInstalled;
  }
  // The user's own target: links on the way there are followed.
  if (!tarvelo::platform::MakeDirectories(outDir, 0777)) return Fail({sfxcore::Problem::CannotCreateFolder, outDir});
  unsfx::PosixOutput out(outDir);
  if (!out.ok()) return Fail({sfxcore::Problem::CannotCreateFolder, outDir});
  sfxcore::Progress progress;
  StdThreads threads;
  r = archive.Extract(out, progress, oneThread ? nullptr : &threads);
  if (!r.ok()) return Fail(r);
  if (threads.noMemory) return Fail(sfxcore::Result(sfxcore::Problem::OutOfMemory));
  return sfxcore::kInstalled;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tarvelo-unsfx %s\n", TARVELO_VERSION);
    return sfxcore::kInstalled;
  }
  // The core reports the memory it can check; what the standard library
  // allocates beyond that ends here, with the same code and text.
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    return Fail(sfxcore::Result(sfxcore::Problem::OutOfMemory));
  }
}
