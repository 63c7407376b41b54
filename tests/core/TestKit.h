#pragma once
// Shared pieces of the builder's tests: a scratch folder, whole-file reads,
// real 7z archives and running programs.
#include <filesystem>
#include <string>
#include <vector>

namespace testkit {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it when the object dies.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Bytes that do not compress: a fixed pseudo-random sequence.
std::string NoiseBytes(std::size_t size, unsigned seed = 1);

// Runs a shell command line; returns its exit status. Output goes to `out`
// when given.
int Run(const std::string& command, std::string* out = nullptr);
std::string Quote(const std::string& s);

// A real 7z archive made by 7zz of exactly `size` bytes (size >= 200): one
// stored file, its length tuned until the archive has that size.
std::string Make7zOfSize(const ScratchDir& dir, std::size_t size);
// A real 7z archive of the given files (name, content), default settings.
std::string Make7z(const ScratchDir& dir, const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& files, const std::string& switches = "");

std::string BinPath(const std::string& program);
// A copy of this build's `program` in `dir` (made when missing), to run from
// there: what it unpacks beside itself (the carried editor) then lands in the
// test's folder, fresh each run, and not in bin/ where it would outlive a rebuild.
std::string ProgramCopy(const std::string& program, const fs::path& dir);

}  // namespace testkit
