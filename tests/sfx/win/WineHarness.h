#pragma once
// Runs Windows programs under wine in a fresh prefix made for one test run,
// and the Linux tools the tests need (7zz, tarvelo-cli).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestKit.h"

namespace wine_test {

namespace fs = std::filesystem;

// Runs argv[0] (looked up in PATH) with the environment of this process;
// output goes to `log`. Returns the exit code, or -1 when it could not start,
// -2 when it was killed after `timeout`.
int RunProcess(const std::vector<std::string>& argv, const fs::path& log,
               std::chrono::seconds timeout = std::chrono::seconds(120));

// The wine64 loader to use, or empty when wine is not installed.
fs::path FindWine();

class WinePrefix {
 public:
  // Makes a scratch folder with a new prefix and HOME (null graphics
  // driver, no menu builder, no Mono/Gecko) and a persistent wineserver.
  bool Create(const fs::path& wine, std::string* error);
  void Destroy();

  // Runs a Windows program (a Unix path) with arguments; returns its exit code.
  int Run(const fs::path& program, const std::vector<std::string>& args,
          std::chrono::seconds timeout = std::chrono::seconds(120)) const;
  // Runs a wine built-in program such as "reg".
  int RunBuiltin(const std::vector<std::string>& args) const;

  const fs::path& root() const { return root_; }
  fs::path driveC() const { return root_ / "prefix" / "drive_c"; }
  fs::path home() const { return root_ / "home"; }
  fs::path log() const { return root_ / "wine.log"; }

 private:
  fs::path wine_, server_, root_;
  std::unique_ptr<testkit::ScratchDir> folder_;
};

// The Windows form of a Unix path, through the Z: drive.
std::string WinPath(const fs::path& unix);
// The Unix form of a C: path of the prefix ("C:\users\x" -> <drive_c>/users/x).
fs::path UnixPathOnC(const WinePrefix& prefix, const std::string& windows);

std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& data);
std::uint32_t Crc32(const void* data, std::size_t size);

}  // namespace wine_test
