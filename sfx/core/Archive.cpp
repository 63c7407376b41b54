// The archive as the module sees it: checked entries, then streaming extraction.
#include <algorithm>
#include <atomic>

#include "SevenZip.h"

namespace sfxcore {

class ArchiveImpl {
 public:
  InputFile* file = nullptr;
  std::uint64_t packBase = 0;
  ParsedHeader header;
  std::vector<Entry> entries;
  std::vector<std::size_t> records;  // entry -> index in header.files
  ArchiveSummary summary;
};

namespace {

Result BadHeader() { return Result(Problem::BadHeader); }

// A failed folder or file: a link on the way is named as the cause.
Result CannotMake(Output& out, Problem what, const std::string& path) {
  std::string link = out.LinkMet();
  if (!link.empty()) return Result(Problem::LinkInTarget, link);
  return Result(what, path);
}

Result StreamFailure(StreamError e, const std::string& path) {
  switch (e) {
    case StreamError::Read: return Result(Problem::CannotReadInstaller);
    case StreamError::Truncated: return Result(Problem::Truncated, path);
    case StreamError::Memory: return Result(Problem::OutOfMemory, path);
    default: return Result(Problem::DamagedData, path);
  }
}

// Two entries that Windows would put on one file (or a file where a folder
// must be). Each folder keys its own children (parent number + folded name),
// so the cost is linear in the total name length, whatever the depth.
Result CheckClashes(const std::vector<Entry>& entries) {
  struct Node {
    bool isDir;
    std::size_t entry;
  };
  std::vector<Node> nodes;
  ChildTable children;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& path = entries[i].path;
    std::size_t parent = ChildTable::kRoot, start = 0;
    for (;;) {
      std::size_t slash = path.find('/', start);
      bool last = slash == std::string::npos;
      bool isDir = !last || entries[i].isDirectory;
      std::u16string folded = FoldName(std::string_view(path).substr(start, last ? std::string::npos : slash - start));
      auto found = children.Insert(parent, folded);
      if (found.second) {
        nodes.push_back({isDir, i});
      } else {
        const Node& n = nodes[found.first];
        if (!(n.isDir && isDir)) {
          Result clash(Problem::NameClash, entries[n.entry].path);
          clash.detail2 = path;
          return clash;
        }
      }
      if (last) break;
      parent = found.first;
      start = slash + 1;
    }
  }
  return {};
}

}  // namespace

Archive::Archive() : impl_(new ArchiveImpl) {}
Archive::~Archive() = default;

const std::vector<Entry>& Archive::Entries() const { return impl_->entries; }
ArchiveSummary Archive::Summary() const { return impl_->summary; }

Result Archive::Open(InputFile& file, std::uint64_t offset) {
  impl_.reset(new ArchiveImpl);
  ArchiveImpl& a = *impl_;
  a.file = &file;
  Result r = ReadArchiveHeader(file, offset, &a.header);
  if (!r.ok()) return r;
  StreamsInfo& s = a.header.streams;
  // Methods and wiring of every folder, before any name is looked at.
  for (const FolderInfo& f : s.folders) {
    r = CheckFolder(f, s.packSizes.size());
    if (!r.ok()) return r;
  }
  std::uint64_t size = file.Size();
  std::uint64_t avail = size > offset + 32 ? size - offset - 32 : 0;
  std::uint64_t packEnd = s.packPos;
  if (packEnd > avail) return Result(Problem::Truncated);
  for (std::uint64_t v : s.packSizes) {
    if (v > avail - packEnd) return Result(Problem::Truncated);
    packEnd += v;
  }
  a.packBase = offset + 32 + s.packPos;
  std::size_t withStream = 0;
  for (const FileRecord& f : a.header.files) withStream += f.hasStream;
  if (withStream != s.subSizes.size()) return BadHeader();

  std::size_t sub = 0;
  for (std::size_t i = 0; i < a.header.files.size(); ++i) {
    FileRecord& f = a.header.files[i];
    std::uint64_t fileSize = f.hasStream ? s.subSizes[sub++] : 0;
    if (f.isAnti) continue;  // deletion markers of an update: nothing to extract
    Entry e;
    std::string name = std::move(f.name);  // the checked path is all that is kept: half the names' memory
    NameRule rule = CheckName(name, &e.path);
    // "." names the target folder itself: a folder there is fine, a file is not.
    if (rule == NameRule::None && e.path.empty()) {
      if (f.isDir) continue;
      rule = NameRule::Empty;
    }
    if (rule != NameRule::None) {
      Result unsafe(Problem::UnsafeName, name);
      unsafe.rule = rule;
      return unsafe;
    }
    e.isDirectory = f.isDir;
    e.size = fileSize;
    e.info = f.info;
    a.summary.totalBytes += fileSize;
    a.entries.push_back(std::move(e));
    a.records.push_back(i);
  }
  r = CheckClashes(a.entries);
  if (!r.ok()) return r;
#ifndef SFXCORE_SMALL  // for tests and fuzzing; the module never asks
  for (const FolderInfo& f : s.folders) {
    for (std::size_t c = 0; c < f.coders.size(); ++c) {
      std::uint64_t d = 0;
      if (f.coders[c].id == method::kLzma) d = LzmaDictionarySize(f.coders[c].props);
      if (f.coders[c].id == method::kLzma2) d = Lzma2DictionarySize(f.coders[c].props);
      d = std::min(d, f.unpackSizes[c]);
      a.summary.dictionaryBytes = std::max(a.summary.dictionaryBytes, d);
    }
  }
#endif
  return {};
}

namespace {

// ---- the plan: what goes where, decided before anything is written ----

// A file with data: where it lies in its folder's output.
struct StreamFile {
  std::size_t entry, folder;
  std::uint64_t offset, size;
  bool hasCrc;
  std::uint32_t crc;
  std::size_t split = 0;  // 1 + its SplitFile's index when units share it
};

// A run of files decoded by one thread: from the folder's start, or from an
// LZMA2 dictionary reset, up to the end of its last file or to `stop`.
struct Unit {
  std::size_t folder;
  std::size_t first, end;  // StreamFile indices
  bool fromReset = false;
  Lzma2Reset reset{0, 0};
  std::uint64_t stop = ~std::uint64_t{0};  // unpacked offset where the next unit takes over
  Result result{};                         // filled in by the run
};

// A large file decoded in parts by consecutive units: each writes its part at
// its offset; the last to finish checks the CRC from the parts' CRCs.
struct SplitFile {
  std::size_t firstUnit;
  std::atomic<std::size_t> left{0};  // parts not yet written: all of them in the plan
  std::vector<std::uint32_t> crcs;   // one per part, in order
  std::vector<std::uint64_t> sizes;
  std::unique_ptr<OutputFile> file;  // made before either thread writes
  std::atomic<bool> failed{false};
};

struct Plan {
  std::vector<StreamFile> files;  // in entry order, which is folder order
  std::vector<Unit> units;
  std::vector<std::unique_ptr<SplitFile>> splits;
};

// Every file with data, placed in its folder's output.
Result PlaceFiles(const ArchiveImpl& a, std::vector<StreamFile>* files) {
  const StreamsInfo& s = a.header.streams;
  std::size_t sub = 0, folder = 0;
  std::uint64_t leftInFolder = 0, offset = 0;
  for (std::size_t k = 0; k < a.entries.size(); ++k) {
    if (!a.header.files[a.records[k]].hasStream) continue;
    while (leftInFolder == 0) {  // the next folder that holds substreams
      if (folder >= s.folders.size()) return BadHeader();
      leftInFolder = s.folders[folder++].numSubstreams;
      offset = 0;
    }
    --leftInFolder;
    files->push_back({.entry = k,
                      .folder = folder - 1,
                      .offset = offset,
                      .size = s.subSizes[sub],
                      .hasCrc = s.subHasCrc[sub] != 0,
                      .crc = s.subCrc[sub]});
    offset += s.subSizes[sub++];
  }
  return {};
}

// Where a second thread can start on the folder: its LZMA2 dictionary resets,
// when there are at least two.
bool FindResets(const ArchiveImpl& a, const FolderInfo& f, std::vector<Lzma2Reset>* resets) {
  // Parts smaller than this cost more (a decoder each, two threads writing
  // one file) than the second thread gains: keep resets this far apart.
  constexpr std::uint64_t kMinPart = 8 << 20;
  const StreamsInfo& s = a.header.streams;
  if (f.coders.size() != 1 || f.coders[0].id != method::kLzma2 || f.packedStreams.size() != 1) return false;
  std::uint64_t packStart = a.packBase;
  for (std::size_t p = 0; p < f.firstPack; ++p) packStart += s.packSizes[p];
  return ScanLzma2Resets(*a.file, packStart, s.packSizes[f.firstPack], f.UnpackSize(), kMinPart, resets) &&
         resets->size() >= 2;
}

// The folder's files [first, end) in a unit from each reset to the next; a
// file across a reset is split between the units on either side.
void SplitAtResets(Plan& plan, std::size_t folder, std::size_t first, std::size_t end,
                   const std::vector<Lzma2Reset>& resets) {
  std::vector<StreamFile>& files = plan.files;
  std::size_t k = first;
  for (std::size_t r = 0; r < resets.size() && k < end; ++r) {
    std::uint64_t lo = resets[r].unpackOffset;
    std::uint64_t hi = r + 1 < resets.size() ? resets[r + 1].unpackOffset : ~std::uint64_t{0};
    if (files[k].offset >= hi) continue;
    std::size_t e = k;
    while (e < end && files[e].offset < hi) ++e;
    plan.units.push_back(
        {.folder = folder, .first = k, .end = e, .fromReset = lo != 0, .reset = resets[r], .stop = hi});
    k = e;
    StreamFile& last = files[e - 1];
    if (last.offset + last.size > hi) {  // continues in the next unit
      if (!last.split) {
        plan.splits.emplace_back(new SplitFile);
        plan.splits.back()->firstUnit = plan.units.size() - 1;
        last.split = plan.splits.size();
      }
      k = e - 1;
    }
  }
}

// The files placed, then the units: a folder each; with a second thread and an
// output that writes at offsets, LZMA2 folders split at dictionary resets,
// large files included.
Result MakePlan(const ArchiveImpl& a, bool shareFiles, Plan& plan) {
  Result r = PlaceFiles(a, &plan.files);
  if (!r.ok()) return r;
  const std::vector<StreamFile>& files = plan.files;
  for (std::size_t first = 0; first < files.size();) {
    const std::size_t folder = files[first].folder;
    std::size_t end = first;
    while (end < files.size() && files[end].folder == folder) ++end;
    std::vector<Lzma2Reset> resets;
    if (shareFiles && FindResets(a, a.header.streams.folders[folder], &resets))
      SplitAtResets(plan, folder, first, end, resets);
    else
      plan.units.push_back({.folder = folder, .first = first, .end = end});
    first = end;
  }
  // A split file's parts: one per unit that holds it.
  for (const Unit& u : plan.units)
    for (std::size_t k = u.first; k < u.end; ++k)
      if (files[k].split) ++plan.splits[files[k].split - 1]->left;
  for (auto& f : plan.splits) {
    f->crcs.assign(f->left, 0);
    f->sizes.assign(f->left, 0);
  }
  return {};
}

// ---- the run ----

// What both threads share: the plan, and where the run stands.
struct Shared {
  ArchiveImpl* a;
  Output* out;
  Plan plan;
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> done{0};
  std::atomic<bool> stop{false};       // any reason: cancel, an error elsewhere, no memory
  std::atomic<bool> cancelled{false};  // the user's
  std::atomic<bool> noMemory{false};
};

// Makes the file's folder, then the file.
Result CreateWithParent(Output& out, const std::string& path, std::unique_ptr<OutputFile>* file) {
  std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && !out.MakeDirectory(path.substr(0, slash)))
    return CannotMake(out, Problem::CannotCreateFolder, path.substr(0, slash));
  *file = out.CreateFile(path);
  if (!*file) return CannotMake(out, Problem::CannotCreateFile, path);
  return {};
}

constexpr std::size_t kChunk = 1 << 18;

// One thread's view: progress goes out only from the thread that called Extract.
struct Worker {
  Shared* sh;
  Progress* progress;  // nullptr on the extra thread
  Buffer buf;

  bool Stopping() {
    if (progress && progress->Cancelled()) sh->cancelled = true, sh->stop = true;
    if (progress) progress->Bytes(sh->done, sh->a->summary.totalBytes);
    return sh->stop;
  }

  // Stopped by the user, or because another unit failed (that one reports).
  Result Stopped() const { return Result(Problem::Cancelled); }

  StreamError Skip(Stream& in, std::uint64_t n) {
    while (n) {
      std::size_t got = 0;
      StreamError e = in.Read(buf.data(), static_cast<std::size_t>(std::min<std::uint64_t>(n, kChunk)), &got);
      if (e != StreamError::None) return e;
      if (got == 0) return StreamError::Truncated;
      n -= got;
      if (sh->stop) return StreamError::None;
    }
    return StreamError::None;
  }

  Result Run(Unit& u) {
    ArchiveImpl& a = *sh->a;
    const StreamsInfo& s = a.header.streams;
    const FolderInfo& f = s.folders[u.folder];
    std::unique_ptr<Stream> in;
    StreamError err;
    const std::string& firstPath = a.entries[sh->plan.files[u.first].entry].path;
    std::uint64_t pos = 0;
    if (u.fromReset) {
      std::uint64_t packStart = a.packBase;
      for (std::size_t i = 0; i < f.firstPack; ++i) packStart += s.packSizes[i];
      std::unique_ptr<Stream> range(new FileRangeStream(*a.file, packStart + u.reset.packOffset,
                                                        s.packSizes[f.firstPack] - u.reset.packOffset));
      err = StreamError::None;
      in = MakeLzma2Decoder(f.coders[0].props, std::move(range), f.UnpackSize() - u.reset.unpackOffset, &err);
      pos = u.reset.unpackOffset;
    } else {
      err = OpenFolder(*a.file, a.packBase, s, u.folder, &in);
    }
    if (err != StreamError::None) return StreamFailure(err, firstPath);
    for (std::size_t i = u.first; i < u.end; ++i) {
      const StreamFile& sf = sh->plan.files[i];
      const Entry& e = a.entries[sf.entry];
      if (sf.split) {
        Result r = RunPart(u, sf, *in, &pos);
        if (!r.ok()) return r;
        continue;
      }
      Result r = Reach(*in, sf.offset - pos, e.path);
      if (!r.ok()) return r;
      pos = sf.offset + sf.size;
      std::unique_ptr<OutputFile> file;
      r = CreateWithParent(*sh->out, e.path, &file);
      if (!r.ok()) return r;
      std::uint32_t c = 0;
      r = Copy(*in, *file, false, 0, sf.size, e.path, &c);
      if (r.ok() && sf.hasCrc && c != sf.crc) r = Result(Problem::CrcMismatch, e.path);
      if (!r.ok()) {
        file->Abandon();
        return r;
      }
      if (!file->Finish(e.info)) return Result(Problem::CannotWrite, e.path);
    }
    return {};
  }

  // This unit's part of a split file: [from, to) of the folder's output.
  Result RunPart(const Unit& u, const StreamFile& sf, Stream& in, std::uint64_t* pos) {
    SplitFile& f = *sh->plan.splits[sf.split - 1];
    const std::string& path = sh->a->entries[sf.entry].path;
    std::uint64_t from = sf.offset > *pos ? sf.offset : *pos;
    std::uint64_t to = sf.offset + sf.size < u.stop ? sf.offset + sf.size : u.stop;
    std::size_t part = static_cast<std::size_t>(&u - sh->plan.units.data()) - f.firstUnit;
    Result r = WritePart(f, in, from - *pos, from - sf.offset, to - from, path, &f.crcs[part]);
    f.sizes[part] = to - from;
    *pos = to;
    if (!r.ok()) f.failed = true;
    // Every part done (whichever thread comes last): check the whole and finish.
    if (--f.left != 0 || !r.ok()) return r;
    if (f.failed) return Result(Problem::Cancelled);
    std::uint32_t c = 0;
    for (std::size_t k = 0; k < f.crcs.size(); ++k) c = Crc32Combine(c, f.crcs[k], f.sizes[k]);
    if (sf.hasCrc && c != sf.crc) {
      f.file->Abandon();
      return Result(Problem::CrcMismatch, path);
    }
    if (!f.file->Finish(sh->a->entries[sf.entry].info)) return Result(Problem::CannotWrite, path);
    return {};
  }

  Result WritePart(SplitFile& f, Stream& in, std::uint64_t skip, std::uint64_t at, std::uint64_t size,
                   const std::string& path, std::uint32_t* crc) {
    Result r = Reach(in, skip, path);
    if (!r.ok()) return r;
    return Copy(in, *f.file, true, at, size, path, crc);
  }

  // Skips `skip` bytes to the start of a file's data (or of its part).
  Result Reach(Stream& in, std::uint64_t skip, const std::string& path) {
    StreamError err = Skip(in, skip);
    if (err != StreamError::None) return StreamFailure(err, path);
    if (Stopping()) return Stopped();
    if (progress) progress->Item(path);
    return {};
  }

  // Moves `size` bytes from `in` into `file`, at offset `at` when `atOffset`
  // (one part of a split file), else at the file's position; *crc gets their
  // CRC. One loop for both keeps the module small.
  Result Copy(Stream& in, OutputFile& file, bool atOffset, std::uint64_t at, std::uint64_t size,
              const std::string& path, std::uint32_t* crc) {
    std::uint32_t c = 0;
    for (std::uint64_t left = size; left;) {
      std::size_t n = 0;
      StreamError err = in.Read(buf.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk)), &n);
      if (err == StreamError::None && n == 0) err = StreamError::Truncated;
      if (err != StreamError::None) return StreamFailure(err, path);
      c = Crc32(c, buf.data(), n);
      if (!(atOffset ? file.WriteAt(at, buf.data(), n) : file.Write(buf.data(), n)))
        return Result(Problem::CannotWrite, path);
      at += n;
      left -= n;
      sh->done += n;
      if (Stopping()) return Stopped();
    }
    *crc = c;
    return {};
  }

  // Takes units until none are left or something failed.
  void Loop() {
    if (!buf.Allocate(kChunk)) {
      sh->noMemory = true, sh->stop = true;
      return;
    }
    for (;;) {
      std::size_t i = sh->next++;
      if (i >= sh->plan.units.size() || sh->stop) return;
      Unit& u = sh->plan.units[i];
      u.result = Run(u);
      if (!u.result.ok()) sh->stop = true;
    }
  }
};

void WorkerMain(void* arg) { static_cast<Worker*>(arg)->Loop(); }

}  // namespace

// The plan reads only headers (the archive's, LZMA2's chunk headers) and writes
// nothing; the run then follows it.
Result Archive::Extract(Output& out, Progress& progress, Threads* threads) {
  ArchiveImpl& a = *impl_;
  if (!a.file) return Result(Problem::NoArchive);
  Shared sh;
  sh.a = &a;
  sh.out = &out;
  Result r = MakePlan(a, threads && out.WritesAtOffsets(), sh.plan);
  if (!r.ok()) return r;

  // Folders and empty files first, so that even empty ones exist.
  for (std::size_t k = 0; k < a.entries.size(); ++k) {
    const Entry& e = a.entries[k];
    if (a.header.files[a.records[k]].hasStream) continue;
    if (progress.Cancelled()) return Result(Problem::Cancelled);
    progress.Item(e.path);
    if (e.isDirectory) {
      if (!out.MakeDirectory(e.path)) return CannotMake(out, Problem::CannotCreateFolder, e.path);
      continue;
    }
    std::unique_ptr<OutputFile> file;
    r = CreateWithParent(out, e.path, &file);
    if (!r.ok()) return r;
    if (!file->Finish(e.info)) return Result(Problem::CannotCreateFile, e.path);
  }
  // Each split file made once, before either thread writes a part of it.
  for (const StreamFile& sf : sh.plan.files) {
    if (!sf.split) continue;
    SplitFile& f = *sh.plan.splits[sf.split - 1];
    if (f.file) continue;
    r = CreateWithParent(out, a.entries[sf.entry].path, &f.file);
    if (!r.ok()) return r;
  }

  // The units on this thread and, when there is more than one, on a second.
  Worker main{&sh, &progress, {}};
  Worker extra{&sh, nullptr, {}};
  void* handle = threads && sh.plan.units.size() > 1 ? threads->Start(WorkerMain, &extra) : nullptr;
  main.Loop();
  if (handle) {
    while (!threads->Wait(handle, 100)) main.Stopping();
  }
  for (Unit& u : sh.plan.units)
    if (!u.result.ok() && u.result.problem != Problem::Cancelled) return u.result;
  if (sh.cancelled || progress.Cancelled()) return Result(Problem::Cancelled);
  if (sh.noMemory) return Result(Problem::OutOfMemory);
  // Folder times last: writing into a folder changes its time.
  for (std::size_t k = a.entries.size(); k-- > 0;) {
    const Entry& e = a.entries[k];
    if (e.isDirectory && !out.FinishDirectory(e.path, e.info))
      return Result(Problem::CannotSetFolderAttributes, e.path);
  }
  return {};
}

}  // namespace sfxcore
