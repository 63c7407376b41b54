// The archive as the module sees it: checked entries, then streaming extraction.
#include <algorithm>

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

const Result kBadHeader{Code::Damaged, "压缩包头部已损坏"};

Result StreamFailure(StreamError e, const std::string& path) {
  switch (e) {
    case StreamError::Read: return {Code::Damaged, "无法读取安装文件"};
    case StreamError::Truncated: return {Code::Damaged, "压缩包不完整（文件被截断）：" + path};
    case StreamError::Memory: return {Code::Damaged, "内存不足，无法解压：" + path};
    default: return {Code::Damaged, "压缩数据已损坏：" + path};
  }
}

struct NameKey {
  std::string folded;
  bool isDir;
  std::size_t entry;
};

// Two entries that Windows would put on one file (or a file where a folder must be).
Result CheckClashes(const std::vector<Entry>& entries) {
  std::vector<NameKey> keys;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string folded = FoldName(entries[i].path);
    for (std::size_t s = folded.find('/'); s != std::string::npos; s = folded.find('/', s + 1))
      keys.push_back({folded.substr(0, s), true, i});
    keys.push_back({std::move(folded), entries[i].isDirectory, i});
  }
  std::sort(keys.begin(), keys.end(), [](const NameKey& a, const NameKey& b) { return a.folded < b.folded; });
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const NameKey& a = keys[i - 1];
    const NameKey& b = keys[i];
    if (a.folded != b.folded || (a.isDir && b.isDir)) continue;
    if (a.entry == b.entry) continue;
    return {Code::Damaged, "压缩包中有两个项目会写到同一个文件（名称仅大小写不同或重复）：" + entries[a.entry].path +
                               " 与 " + entries[b.entry].path};
  }
  return {};
}

std::string Parent(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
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
  if (packEnd > avail) return {Code::Damaged, "压缩包不完整（文件被截断）"};
  for (std::uint64_t v : s.packSizes) {
    if (v > avail - packEnd) return {Code::Damaged, "压缩包不完整（文件被截断）"};
    packEnd += v;
  }
  a.packBase = offset + 32 + s.packPos;
  std::size_t withStream = 0;
  for (const FileRecord& f : a.header.files) withStream += f.hasStream;
  if (withStream != s.subSizes.size()) return kBadHeader;

  std::size_t sub = 0;
  for (std::size_t i = 0; i < a.header.files.size(); ++i) {
    const FileRecord& f = a.header.files[i];
    std::uint64_t fileSize = f.hasStream ? s.subSizes[sub++] : 0;
    if (f.isAnti) continue;  // deletion markers of an update: nothing to extract
    Entry e;
    std::string reason = CheckName(f.name, &e.path);
    if (!reason.empty()) return {Code::Damaged, "压缩包中的文件名不安全（" + reason + "）：" + f.name};
    e.isDirectory = f.isDir;
    e.size = fileSize;
    e.info = f.info;
    a.summary.totalBytes += fileSize;
    a.entries.push_back(std::move(e));
    a.records.push_back(i);
  }
  r = CheckClashes(a.entries);
  if (!r.ok()) return r;
  for (const FolderInfo& f : s.folders) {
    for (std::size_t c = 0; c < f.coders.size(); ++c) {
      std::uint64_t d = 0;
      if (f.coders[c].id == method::kLzma) d = LzmaDictionarySize(f.coders[c].props);
      if (f.coders[c].id == method::kLzma2) d = Lzma2DictionarySize(f.coders[c].props);
      d = std::min(d, f.unpackSizes[c]);
      a.summary.dictionaryBytes = std::max(a.summary.dictionaryBytes, d);
    }
  }
  return {};
}

Result Archive::Extract(Output& out, Progress& progress, Threads* threads) {
  (void)threads;
  ArchiveImpl& a = *impl_;
  if (!a.file) return {Code::Damaged, "找不到安装包中的压缩数据"};
  const StreamsInfo& s = a.header.streams;
  // Folders first, so that even empty ones exist.
  for (const Entry& e : a.entries) {
    if (!e.isDirectory) continue;
    progress.Item(e.path);
    if (!out.MakeDirectory(e.path)) return {Code::WriteFailed, "无法创建文件夹：" + e.path};
  }
  Buffer buf;
  constexpr std::size_t kChunk = 1 << 18;
  if (!buf.Allocate(kChunk)) return {Code::Damaged, "内存不足，无法解压"};
  std::unique_ptr<Stream> folder;
  std::size_t folderIndex = 0;
  std::uint64_t leftInFolder = 0;  // substreams not yet read from the open folder
  std::size_t sub = 0;             // global substream index
  std::uint64_t done = 0;
  std::string lastParent;
  bool haveParent = false;
  std::size_t entry = 0;
  for (std::size_t i = 0; i < a.header.files.size(); ++i) {
    const FileRecord& f = a.header.files[i];
    // Anti items own no stream; entries are the other records in order.
    bool listed = entry < a.records.size() && a.records[entry] == i;
    const Entry* e = listed ? &a.entries[entry++] : nullptr;
    if (!f.hasStream && (!e || e->isDirectory)) continue;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    bool hasCrc = false;
    if (f.hasStream) {
      while (leftInFolder == 0) {  // next folder that holds substreams
        if (folder) ++folderIndex;
        folder.reset();
        if (folderIndex >= s.folders.size()) return kBadHeader;
        leftInFolder = s.folders[folderIndex].numSubstreams;
        if (leftInFolder == 0) {
          ++folderIndex;
          continue;
        }
        StreamError err = OpenFolder(*a.file, a.packBase, s, folderIndex, &folder);
        if (err != StreamError::None) return StreamFailure(err, e ? e->path : f.name);
      }
      --leftInFolder;
      size = s.subSizes[sub];
      hasCrc = s.subHasCrc[sub];
      crc = s.subCrc[sub];
      ++sub;
    }
    if (!e) {  // a stream of an item that is not extracted: read past it
      while (size) {
        std::size_t n = 0;
        StreamError err = folder->Read(buf.data(), static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunk)), &n);
        if (err != StreamError::None) return StreamFailure(err, f.name);
        if (n == 0) return StreamFailure(StreamError::Truncated, f.name);
        size -= n;
      }
      continue;
    }
    if (progress.Cancelled()) return {Code::Cancelled, "已取消"};
    progress.Item(e->path);
    std::string parent = Parent(e->path);
    if (!parent.empty() && (!haveParent || parent != lastParent)) {
      if (!out.MakeDirectory(parent)) return {Code::WriteFailed, "无法创建文件夹：" + parent};
      lastParent = parent;
      haveParent = true;
    }
    std::unique_ptr<OutputFile> file = out.CreateFile(e->path);
    if (!file) return {Code::WriteFailed, "无法创建文件：" + e->path};
    std::uint32_t c = 0;
    while (size) {
      std::size_t n = 0;
      StreamError err = folder->Read(buf.data(), static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunk)), &n);
      if (err == StreamError::None && n == 0) err = StreamError::Truncated;
      if (err != StreamError::None) {
        file->Abandon();
        return StreamFailure(err, e->path);
      }
      c = Crc32(c, buf.data(), n);
      if (!file->Write(buf.data(), n)) {
        file->Abandon();
        return {Code::WriteFailed, "无法写入文件（磁盘已满或没有权限？）：" + e->path};
      }
      size -= n;
      done += n;
      progress.Bytes(done, a.summary.totalBytes);
      if (progress.Cancelled()) {
        file->Abandon();
        return {Code::Cancelled, "已取消"};
      }
    }
    if (hasCrc && c != crc) {
      file->Abandon();
      return {Code::Damaged, "CRC 校验失败，文件已损坏：" + e->path};
    }
    if (!file->Finish(e->info)) return {Code::WriteFailed, "无法写入文件：" + e->path};
  }
  // Folder times last: writing into a folder changes its time.
  for (std::size_t k = a.entries.size(); k-- > 0;) {
    const Entry& e = a.entries[k];
    if (e.isDirectory && !out.FinishDirectory(e.path, e.info))
      return {Code::WriteFailed, "无法设置文件夹属性：" + e.path};
  }
  return {};
}

}  // namespace sfxcore
