#pragma once
// The installer's extraction core: finds the configuration block and the 7z
// archive behind the module's PE image, reads the block, checks the archive's
// names and methods, and extracts it through a small file-system interface.
//
// Platform-neutral: no Windows, no Qt, no exceptions, no RTTI, no iostreams.
// Every fallible call returns a Result; nothing throws.
//
// Text convention: every name and value is UTF-8 in std::string. Archive names
// are given relative to the target folder, components separated by '/', and
// have already passed the safety checks (see Archive::Open). The Windows side
// converts with Utf8ToUtf16() and swaps '/' for '\\'. Lone UTF-16 surrogates
// in archive names survive the round trip (they are carried as 3-byte
// sequences, as WTF-8 does), so no name changes on its way to disk.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BlockFormat.h"
#include "ExitCode.h"

namespace sfxcore {

// ---------------------------------------------------------------------------
// Results: what happened, as a code and its details; each front end turns
// them into words of its own language.

// What stopped a run, grouped by exit code (see ExitOf).
enum class Problem : std::uint8_t {
  None,
  Cancelled,  // by the user (or the cancel flag)
  // kDamaged
  CannotReadInstaller,   // detail: the installer's path where the front end knows it
  NoArchive,             // no 7z signature where the archive must start
  BlockUnterminated,     // the block's end marker is missing
  BadHeader,
  HeaderCrc,             // a header's CRC does not match
  UnsupportedVersion,    // of the 7z format
  UnsupportedStructure,  // additional streams
  Truncated,             // detail: the file whose data is cut short, if any
  DamagedData,           // detail: the file, if any
  CrcMismatch,           // detail: the file
  UnsafeName,            // rule: why; detail: the name as stored
  NameClash,             // detail, detail2: the two entries
  UnsupportedMethod,     // detail: the method's name
  Encrypted,
  EncryptedHeader,       // the file list itself is encrypted
  OutOfMemory,           // detail: the file being extracted, if any
  // kWriteFailed
  LinkInTarget,          // detail: the link met under the target
  CannotCreateFolder,    // detail: the folder
  CannotCreateFile,      // detail: the file
  CannotWrite,           // detail: the file
  CannotSetFolderAttributes,  // detail: the folder
  CannotStartThread,
  Count
};

// Why CheckName refused a name.
enum class NameRule : std::uint8_t {
  None,                // the name is safe
  Absolute,
  DotDot,              // a ".." component
  Colon,               // a drive letter or any ':'
  BadCharacter,        // one Windows cannot store
  TrailingDotOrSpace,  // or only dots and spaces
  DeviceName,          // CON, NUL, COM1, ...
  TooLong,
  Empty,
  Count
};

constexpr ExitCode ExitOf(Problem p) {
  return p == Problem::None ? kInstalled : p == Problem::Cancelled ? kCancelled
         : p < Problem::LinkInTarget ? kDamaged : kWriteFailed;
}

struct Result {
  Problem problem = Problem::None;
  NameRule rule = NameRule::None;  // UnsafeName only
  std::string detail, detail2;     // UTF-8: a path, a method's name, a second path
  Result() = default;
  Result(Problem p, std::string d = std::string()) : problem(p), detail(static_cast<std::string&&>(d)) {}
  bool ok() const { return problem == Problem::None; }
  int exitCode() const { return ExitOf(problem); }
};

// ---------------------------------------------------------------------------
// Platform interface: the module implements it with Win32, the native tool
// with POSIX. All calls may come from the extraction thread.

// The installer file (or a bare .7z), read at 64-bit offsets.
class InputFile {
 public:
  virtual ~InputFile() = default;
  virtual std::uint64_t Size() = 0;
  // Reads up to `size` bytes at `offset`; *got < size only at the end of the file.
  virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) = 0;
};

// What a finished file or folder gets. Times are Windows FILETIME values
// (100 ns since 1601-01-01 UTC); a zero `has*` flag means "leave as is".
struct ItemInfo {
  bool hasMTime = false, hasCTime = false, hasATime = false;
  std::uint64_t mtime = 0, ctime = 0, atime = 0;
  bool hasAttributes = false;
  std::uint32_t attributes = 0;  // Windows attribute bits as stored in the archive
};

// Only these attribute bits are ever applied.
constexpr std::uint32_t kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04,
                        kAttrDirectory = 0x10;
constexpr std::uint32_t kAppliedAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem;

// One file being written.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool Write(const void* data, std::size_t size) = 0;
  // Closes the file, then sets its times and the applied attribute bits.
  virtual bool Finish(const ItemInfo& info) = 0;
  // Closes and deletes the half-written file (CRC mismatch, cancel, error).
  virtual void Abandon() = 0;
  // Writes at an offset without moving the file position; only called where
  // Output::WritesAtOffsets() holds, then from two threads at once for
  // different parts of one large file.
  virtual bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    (void)offset, (void)data, (void)size;
    return false;
  }
};

// The most folder levels a name may have below the target: an output holds
// one folder open per level while it writes under it. Deeper names are
// refused as too long.
constexpr std::size_t kMaxLevels = 4096;

// The target folder. `path` is relative to it, UTF-8, '/'-separated, checked.
class Output {
 public:
  virtual ~Output() = default;
  // Creates the folder and any missing parents; an existing folder is fine.
  virtual bool MakeDirectory(const std::string& path) = 0;
  // Creates or overwrites (clearing read-only first) a file; nullptr on failure.
  // Parent folders have been made before this is called.
  virtual std::unique_ptr<OutputFile> CreateFile(const std::string& path) = 0;
  // Applies times and attributes to a folder; called after all files are written.
  virtual bool FinishDirectory(const std::string& path, const ItemInfo& info) = 0;
  // After a failed MakeDirectory or CreateFile: the '/'-separated name of the
  // link (symbolic link, junction, mount point) met on the way, or empty.
  virtual std::string LinkMet() { return std::string(); }
  // True when its files take OutputFile::WriteAt: a large file can then be
  // decoded on two threads, split where LZMA2 resets its dictionary.
  virtual bool WritesAtOffsets() const { return false; }
};

// Progress and cancel. Called from the extraction thread.
class Progress {
 public:
  virtual ~Progress() = default;
  // Polled often (between buffers); returning true stops with Problem::Cancelled.
  virtual bool Cancelled() { return false; }
  // Unpacked bytes written so far of `total`.
  virtual void Bytes(std::uint64_t done, std::uint64_t total) { (void)done, (void)total; }
  // A file (or folder) starts; for GUIMode 1.
  virtual void Item(const std::string& path) { (void)path; }
};

// ---------------------------------------------------------------------------
// Finding the block and the archive.

struct Located {
  std::uint64_t archiveOffset = 0;  // where the 7z signature starts
  bool hasBlock = false;
  std::string block;  // the text between the markers (markers excluded)
};

// The six bytes every 7z archive starts with.
inline constexpr std::uint8_t kSevenZipSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};

// With a PE image at the start of `file`: the end of the image is the largest
// PointerToRawData + SizeOfRawData of its sections; within 1 MiB after it the
// start marker, then the end marker; the archive right after the end marker
// (or right at the image end when there is no start marker) must carry the 7z
// signature. A file that begins with the 7z signature is a bare archive.
Result LocateArchive(InputFile& file, Located* out);

// ---------------------------------------------------------------------------
// The configuration block.

struct Shortcut {
  std::string code;  // "D", "Su", ...; no letter: no shortcut is made
  char place = 0;    // 'D', 'S', 'P', 'T', or 0 for none
  bool currentUser = false;  // trailing 'u'
  // Unescaped (\\ -> \, %% -> %) but not expanded; see ExpandValue.
  std::string srcFile, cmdLine, destSubDir, desc, name, workDir, icon;
};

// Unescaped values (\\ -> \ everywhere). Nothing is expanded here: the
// installation directory is known only after the path dialog.
struct Config {
  std::string installPath;                  // empty: temporary mode
  int guiMode = kGuiModeProgress;           // GuiMode (BlockFormat.h)
  bool selfDelete = false;
  std::vector<std::string> runPrograms;     // in order; empty entries kept (skip them)
  int extractDialogWidth = 0;               // 0: module default (absent or not positive)
  int extractPathWidth = 0;
  std::string title = "Tarvelo";
  std::string beginPrompt, extractPathTitle, extractPathText, extractTitle, extractDialogText,
      extractCancelText, cancelPrompt, errorTitle, finishMessage, helpText;
  bool hasErrorTitle = false;  // when false, errorTitle == title
  std::uint32_t guiFlags = 0;
  std::vector<Shortcut> shortcuts;
#ifndef SFXCORE_SMALL
  // Keys present in the block, for the few "when set" questions and for
  // printing; native builds only (the module asks none of them).
  std::vector<std::pair<std::string, std::string>> entries;  // key, unescaped value, block order
#endif
};

// Parses the text between the markers. Never fails: unknown keys are ignored,
// malformed numbers give the default.
Config ParseConfig(std::string_view block);

// Environment lookup: returns true and fills *value when NAME is defined.
using EnvLookup = bool (*)(void* context, const std::string& name, std::string* value);

// Expansion of InstallPath, RunProgram and the path fields of Shortcut
// (SrcFile, DestSubDir, WorkDir, Icon): %NAME% becomes the variable's value
// where `env` defines it; then %T becomes `installDir` (pass an absolute path
// without trailing separator; pass nullptr for InstallPath itself, which
// leaves %T alone). Expanded values are not expanded again.
std::string ExpandValue(std::string_view value, EnvLookup env, void* envContext,
                        const std::string* installDir);

// ---------------------------------------------------------------------------
// The archive.

struct Entry {
  std::string path;  // UTF-8, '/'-separated, checked
  bool isDirectory = false;
  std::uint64_t size = 0;
  ItemInfo info;
};

struct ArchiveSummary {
  std::uint64_t totalBytes = 0;   // sum of file sizes
  std::uint64_t dictionaryBytes = 0;  // largest LZMA/LZMA2 dictionary a folder needs (native builds)
};

// Optional worker threads. With them, Extract decodes independent parts of
// the archive (folders, and LZMA2 runs that start with a dictionary reset) on
// a second thread: the Output (and the OutputFiles) are then called from two
// threads at once, for different files, and MakeDirectory may be called for
// the same folder from both. Progress is only ever called from the thread
// that called Extract. Without Threads everything runs on the calling thread.
class Threads {
 public:
  virtual ~Threads() = default;
  // Starts fn(arg) on a new thread; returns an opaque handle, or nullptr when
  // no thread could be started (the work is then done on the calling thread).
  virtual void* Start(void (*fn)(void*), void* arg) = 0;
  // Waits for the thread to end and releases the handle.
  virtual void Join(void* handle) = 0;
  // Waits at most `milliseconds`; true when the thread has ended (the handle
  // is then released, as by Join). Lets Extract keep reporting progress and
  // polling Cancelled() while the other thread finishes. Default: Join.
  virtual bool Wait(void* handle, unsigned milliseconds) {
    (void)milliseconds;
    Join(handle);
    return true;
  }
};

class ArchiveImpl;

class Archive {
 public:
  Archive();
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // Reads and checks the headers of the archive at `offset` in `file`: the
  // signature header and its CRC, the (possibly encoded) header, every coder's
  // method (anything but Copy, LZMA, LZMA2, BCJ, BCJ2, ARM64, Delta is refused
  // by name; so is encryption), and every name (absolute, drive letters or any
  // ':', '..' components, reserved device names, characters Windows cannot
  // store, two entries on the same file by case-insensitive name). Writes
  // nothing. `file` must outlive the Archive.
  Result Open(InputFile& file, std::uint64_t offset);

  const std::vector<Entry>& Entries() const;
  ArchiveSummary Summary() const;

  // Extracts everything into `out`: folders and empty files first, then the
  // files with data (in archive order without `threads`), each CRC-checked (a
  // mismatch abandons that file and fails with Problem::CrcMismatch), then folder
  // times. Reads through bounded buffers; memory is the dictionary plus a few
  // MiB, per thread. `threads` may be nullptr.
  Result Extract(Output& out, Progress& progress, Threads* threads = nullptr);

 private:
  std::unique_ptr<ArchiveImpl> impl_;
};

// ---------------------------------------------------------------------------
// Helpers.

// UTF-8 (including the 3-byte forms of lone surrogates) to UTF-16 and back.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);  // start with 0
// The CRC of A then B from the CRCs of A and B and B's length.
std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t sizeB);

// The name check on its own (used by Archive::Open): NameRule::None when the
// '/'- or '\\'-separated name is safe, else the rule it breaks; *normalized
// gets the '/'-joined components.
NameRule CheckName(std::string_view name, std::string* normalized);

// Upper-cased UTF-16 form of one name, to find two names that Windows would
// put on one file. Each build brings its own, outside the shared sources:
// natively from the Unicode table (core/Fold.cpp), in the module by asking
// Windows (win/Fold.cpp).
std::u16string FoldName(std::string_view name);

}  // namespace sfxcore
