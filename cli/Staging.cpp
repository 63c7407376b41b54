#include "cli/Staging.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/Steps.h"

namespace tarvelo::cli {
namespace {

constexpr const char* kNames[] = {Staging::kArchive, Staging::kInstaller, Staging::kSigned, Staging::kVersion};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler removes: fixed buffers, as it may only make
// async-signal-safe calls.
char gFolder[PATH_MAX];
char gFiles[std::size(kNames)][PATH_MAX];
volatile sig_atomic_t gArmed = 0;
struct sigaction gPrevious[std::size(kSignals)];

void RemoveOnSignal(int sig) {
  if (gArmed) {
    for (const char* f : gFiles) unlink(f);
    rmdir(gFolder);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

Staging::Staging(const std::string& output) : output_(output) {
  std::size_t slash = output.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
  std::string base = slash == std::string::npos ? output : output.substr(slash + 1);
  // Absolute, as the helpers may run in other folders.
  if (char* real = realpath(dir.c_str(), nullptr)) {
    dir = std::strcmp(real, "/") == 0 ? std::string() : std::string(real);
    free(real);
  } else {
    throw StepError(kExitFailed, "cannot make a temporary folder beside " + output + ": " + std::strerror(errno));
  }
  std::string tmpl = dir + "/." + base + ".tarvelo-XXXXXX";
  if (tmpl.size() + 16 >= PATH_MAX || !mkdtemp(tmpl.data()))
    throw StepError(kExitFailed, "cannot make a temporary folder beside " + output + ": " +
                                     std::strerror(tmpl.size() + 16 >= PATH_MAX ? ENAMETOOLONG : errno));
  folder_ = tmpl;
  std::strcpy(gFolder, folder_.c_str());
  for (std::size_t i = 0; i < std::size(kNames); ++i) std::strcpy(gFiles[i], Path(kNames[i]).c_str());
  gArmed = 1;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = RemoveOnSignal;
  sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &sa, &gPrevious[i]);
}

Staging::~Staging() {
  gArmed = 0;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

void Staging::Publish(const std::string& file) {
  if (rename(file.c_str(), output_.c_str()) != 0)
    throw StepError(kExitFailed, "cannot write the installer " + output_ + ": " + std::strerror(errno));
}

}  // namespace tarvelo::cli
