#pragma once
// A temporary folder beside the installer where the build steps work; the
// finished file reaches its place by one rename, so the installer is never
// seen half-written. The folder and what is in it go on every path out:
// a return, an exception, or SIGINT, SIGTERM or SIGHUP. The folder and the one
// it lies in are held open from its creation, and it is emptied through those
// handles only, never by a path looked up again.
#include <string>

namespace tarvelo::pipeline {

class Staging {
 public:
  // The names the steps use inside the folder.
  static constexpr const char* kArchive = "archive.7z";
  static constexpr const char* kInstaller = "installer.exe";
  static constexpr const char* kSigned = "signed.exe";
  static constexpr const char* kVersion = "version.bin";
  // The folder 7zz packs: what the scan of the user's folder found.
  static constexpr const char* kTree = "tree";

  // Throws StepError (kExitFailed) when the folder cannot be made.
  explicit Staging(const std::string& output);
  ~Staging();
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  std::string Path(const char* name) const { return folder_ + "/" + name; }
  // Moves `file` (one of ours) to the output. Throws StepError (kExitFailed).
  void Publish(const std::string& file);

 private:
  std::string output_, folder_;
  int parentFd_ = -1, folderFd_ = -1;
};

// Empties the folder open as `folderFd` through handles alone: each entry
// unlinked relative to its held folder, links removed as links and never
// followed, folders of ours made writable first (a read-only folder of the
// user's is staged read-only). Async-signal-safe and allocation-free.
// Returns 0, or the errno of something that stays.
int EmptyFolder(int folderFd);

}  // namespace tarvelo::pipeline
