// Reading the 7z headers: signature header, (encoded) header, streams info,
// files info. Every count is checked against the bytes left before anything
// is allocated, so a hostile header cannot make us allocate without bound.
#include "SevenZip.h"

namespace sfxcore {
namespace {

// The enumerators count up from zero, so their order is the number each id has in the archive:
// kCrc is 10 and kEncodedHeader is 23. Inserting or moving one shifts all that follow. kEnd being
// 0 also matters, because a failed Reader hands out zeros.
enum : std::uint8_t {
  kEnd = 0, kHeader, kArchiveProperties, kAdditionalStreamsInfo, kMainStreamsInfo, kFilesInfo, kPackInfo,
  kUnpackInfo, kSubStreamsInfo, kSize, kCrc, kFolder, kCodersUnpackSize, kNumUnpackStream, kEmptyStream,
  kEmptyFile, kAnti, kName, kCTime, kATime, kMTime, kWinAttributes, kComment, kEncodedHeader, kStartPos, kDummy
};

// This limit applies twice in ReadArchiveHeader: to the header as stored and to the size an
// encoded header claims to decode to.
constexpr std::uint64_t kMaxHeader = 256ull << 20;
constexpr std::size_t kHeaderStep = 1u << 20;

// Fuzzing builds skip the header CRCs, so mutated headers reach the parser.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
bool CrcDiffers(std::uint32_t, std::uint32_t) { return false; }
#else
bool CrcDiffers(std::uint32_t a, std::uint32_t b) { return a != b; }
#endif
// Both limits apply per folder. They keep the nested searches over streams and bind pairs in
// ReadFolder and CheckFolder short.
constexpr std::uint32_t kMaxCoders = 32, kMaxStreams = 64;
// A fixed ceiling for the whole list, whatever the header's size: each record
// costs a few hundred bytes once read, so a small header must not declare millions.
constexpr std::uint64_t kMaxFiles = 1u << 20, kMaxFolders = 1u << 20;
// Every file needs its name (at least one character and the terminator).
constexpr std::size_t kMinFileBytes = 4;

// Functions, not constants: a global std::string would need a constructor at start-up.
Result BadHeader() { return Result(Problem::BadHeader); }
Result Truncated() { return Result(Problem::Truncated); }
Result OutOfMemory() { return Result(Problem::OutOfMemory); }
Result CannotRead() { return Result(Problem::CannotReadInstaller); }
Result HeaderCrc() { return Result(Problem::HeaderCrc); }

// A forward-only cursor over bytes it does not own, so the data must outlive it. Failure is
// sticky: once a read runs past the end, later ones yield zeros, and callers may do several reads
// before testing ok(). A zero also equals kEnd, so a loop over ids must test ok() before it
// accepts kEnd as a proper end.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), size_(size) {}
  bool ok() const { return ok_; }
  std::size_t Left() const { return size_ - pos_; }
  std::uint8_t Byte() {
    if (pos_ >= size_) return Fail(), 0;
    return p_[pos_++];
  }
  // Out of line: it is read in some thirty places.
  [[gnu::noinline]] std::uint64_t Number() {
    // The leading one bits of the first byte tell how many bytes follow, lowest first; the bits
    // below the first zero bit become the top of the value. For example 0x05 is 5, and 0x81 0x34
    // has one extra byte: 0x34 | (1 << 8) = 0x134. A first byte of 0xFF takes all eight following
    // bytes.
    std::uint8_t first = Byte();
    std::uint8_t mask = 0x80;
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) {
        std::uint64_t high = first & (mask - 1u);
        return value | (high << (8 * i));
      }
      value |= static_cast<std::uint64_t>(Byte()) << (8 * i);
      mask >>= 1;
    }
    return value;
  }
  // A count that must fit in what is left (each item needs at least `unit` bytes).
  std::uint64_t Count(std::size_t unit = 1) {
    std::uint64_t n = Number();
    // Dividing the space left, rather than multiplying n, cannot overflow. With 10 bytes left and
    // a unit of 3, at most 3 items pass.
    if (n > Left() / unit) return Fail(), 0;
    return n;
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return v;
  }
  std::uint64_t U64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(Byte()) << (8 * i);
    return v;
  }
  const std::uint8_t* Take(std::uint64_t n) {
    // The comparison is done in 64 bits, before n is narrowed to size_t, so a huge length cannot
    // wrap to a small one.
    if (n > Left()) return Fail(), nullptr;
    const std::uint8_t* r = p_ + pos_;
    pos_ += static_cast<std::size_t>(n);
    return r;
  }
  // Moving to the end makes Left() zero, so later counts and lengths above zero are refused too.
  void Fail() { ok_ = false, pos_ = size_; }

 private:
  const std::uint8_t* p_;
  std::size_t size_, pos_ = 0;
  bool ok_ = true;
};

// Unpacks n bits, highest bit of each byte first, into one byte per item holding 0 or 1. For n =
// 10, the bytes 0xA0 0x40 set items 0, 2 and 9. The length test comes before the assign, so the
// list is at most eight times the bytes left.
bool ReadBits(Reader& r, std::size_t n, std::vector<std::uint8_t>* bits) {
  if ((n + 7) / 8 > r.Left()) return r.Fail(), false;
  bits->assign(n, 0);
  std::uint8_t b = 0, mask = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // The mask reaches zero after eight shifts, which is the signal to load the next byte. It
    // starts at zero so that the first pass loads one as well.
    if (mask == 0) b = r.Byte(), mask = 0x80;
    (*bits)[i] = (b & mask) != 0;
    mask >>= 1;
  }
  return r.ok();
}

// AllAreDefined byte, then a bit vector when not all are.
bool ReadDefined(Reader& r, std::size_t n, std::vector<std::uint8_t>* bits) {
  if (r.Byte()) {
    bits->assign(n, 1);
    return r.ok();
  }
  return ReadBits(r, n, bits);
}

bool ReadDigests(Reader& r, std::size_t n, std::vector<std::uint8_t>* has, std::vector<std::uint32_t>* crc) {
  if (!ReadDefined(r, n, has)) return false;
  crc->assign(n, 0);
  // CRCs are stored only for the items marked as defined, packed together; an undefined item takes
  // no bytes and keeps 0.
  for (std::size_t i = 0; i < n; ++i)
    if ((*has)[i]) (*crc)[i] = r.U32();
  return r.ok();
}

// Skips a property by its length prefix. The ok() test decides when Take returns a null pointer
// for a length of zero, which is not a failure.
bool SkipData(Reader& r) { return r.Take(r.Number()) != nullptr || r.ok(); }

[[gnu::noinline]] bool ReadPackInfo(Reader& r, StreamsInfo* s) {
  // This position counts from the end of the 32-byte signature header, as ReadArchiveHeader shows
  // when it opens the packed header.
  s->packPos = r.Number();
  std::uint64_t n = r.Count();
  if (!r.ok() || n > kMaxFolders * 4) return false;
  s->packSizes.assign(static_cast<std::size_t>(n), 0);
  for (;;) {
    std::uint64_t type = r.Number();
    if (!r.ok()) return false;
    if (type == kEnd) break;
    if (type == kSize) {
      for (auto& v : s->packSizes) v = r.Number();
    } else if (type == kCrc) {
      // The CRCs of the packed data are read only to move past them; both lists are dropped here.
      std::vector<std::uint8_t> has;
      std::vector<std::uint32_t> crc;
      if (!ReadDigests(r, s->packSizes.size(), &has, &crc)) return false;
    } else if (!SkipData(r)) {
      return false;
    }
  }
  return r.ok();
}

// Reads one folder: its coders, the bind pairs joining them, and the pack streams feeding them.
// Streams are numbered across the whole folder, coder by coder, so with coders of 4, 1 and 1 in
// streams, in stream 4 belongs to the second coder. Sizes and CRC come later, from ReadUnpackInfo.
// Stream wiring is only partly checked here; CheckFolder does the rest.
[[gnu::noinline]] bool ReadFolder(Reader& r, FolderInfo* f) {
  std::uint64_t numCoders = r.Number();
  if (!r.ok() || numCoders == 0 || numCoders > kMaxCoders) return false;
  std::uint32_t totalIn = 0, totalOut = 0;
  f->coders.resize(static_cast<std::size_t>(numCoders));
  for (CoderInfo& c : f->coders) {
    // The low four bits give the length of the method id, 0x10 says that stream counts follow, and
    // 0x20 that properties follow. Without 0x10 the coder keeps the defaults of one in and one out
    // stream.
    std::uint8_t flags = r.Byte();
    if (flags & 0xC0) return false;  // alternative methods: never written by 7-Zip
    unsigned idSize = flags & 0x0F;
    if (idSize > 8) return false;
    const std::uint8_t* id = r.Take(idSize);
    if (!id) return false;
    c.id = 0;
    // The id is stored highest byte first: 03 01 01 becomes 0x030101.
    for (unsigned i = 0; i < idSize; ++i) c.id = (c.id << 8) | id[i];
    if (flags & 0x10) {
      std::uint64_t in = r.Number(), out = r.Number();
      if (in == 0 || out == 0 || in > kMaxStreams || out > kMaxStreams) return false;
      c.numIn = static_cast<std::uint32_t>(in);
      c.numOut = static_cast<std::uint32_t>(out);
    }
    if (flags & 0x20) {
      std::uint64_t size = r.Number();
      const std::uint8_t* p = r.Take(size);
      if (!p) return false;
      c.props.assign(p, p + size);
    }
    totalIn += c.numIn;
    totalOut += c.numOut;
    if (totalIn > kMaxStreams || totalOut > kMaxStreams) return false;
  }
  // There is at least one coder with at least one out stream, so this cannot wrap. The next test
  // does the same for totalIn - numBind below.
  std::uint32_t numBind = totalOut - 1;
  if (numBind > totalIn) return false;
  // Sized first and filled in place: no growth code for these lists.
  f->bindPairs.assign(numBind, {});
  for (auto& bp : f->bindPairs) {
    std::uint64_t in = r.Number(), out = r.Number();
    if (in >= totalIn || out >= totalOut) return false;
    bp = {static_cast<std::uint32_t>(in), static_cast<std::uint32_t>(out)};
  }
  std::uint32_t numPacked = totalIn - numBind;
  f->packedStreams.assign(numPacked, 0);
  if (numPacked == 1) {  // not stored: the one in stream no bind pair feeds
    std::uint32_t i = 0;
    for (;; ++i) {
      if (i >= totalIn) return false;
      bool bound = false;
      for (auto& bp : f->bindPairs) bound = bound || bp.first == i;
      if (!bound) break;
    }
    f->packedStreams[0] = i;
  } else {
    for (auto& p : f->packedStreams) {
      std::uint64_t in = r.Number();
      if (in >= totalIn) return false;
      p = static_cast<std::uint32_t>(in);
    }
  }
  // Exactly one out stream stays unbound: the folder's output.
  bool found = false;
  // With totalOut - 1 pairs, at least one out stream is always unbound. A second unbound one means
  // that two pairs name the same out stream, which is refused.
  for (std::uint32_t o = 0; o < totalOut; ++o) {
    bool bound = false;
    for (auto& bp : f->bindPairs) bound = bound || bp.second == o;
    if (!bound) {
      if (found) return false;
      found = true;
      f->mainOut = o;
    }
  }
  // Sized here and filled by ReadUnpackInfo. Together with mainOut, which is now a valid index,
  // this lets UnpackSize() index without a check.
  f->unpackSizes.assign(totalOut, 0);
  return found && r.ok();
}

[[gnu::noinline]] bool ReadUnpackInfo(Reader& r, StreamsInfo* s) {
  if (r.Number() != kFolder) return false;
  std::uint64_t n = r.Count(3);  // coder count, flags and an unpacked size at least
  if (!r.ok() || n > kMaxFolders || r.Byte() != 0) return false;  // external folders: never written
  s->folders.resize(static_cast<std::size_t>(n));
  std::size_t pack = 0;
  for (FolderInfo& f : s->folders) {
    if (!ReadFolder(r, &f)) return false;
    // Folders take their pack streams in sequence. If three folders have 1, 4 and 1 streams, their
    // firstPack values are 0, 1 and 5.
    f.firstPack = pack;
    pack += f.packedStreams.size();
  }
  // The sizes follow only after the last folder's description, one per out stream, so they need a
  // second pass over the folders.
  if (r.Number() != kCodersUnpackSize) return false;
  for (FolderInfo& f : s->folders)
    for (auto& v : f.unpackSizes) v = r.Number();
  for (;;) {
    std::uint64_t type = r.Number();
    if (!r.ok()) return false;
    if (type == kEnd) break;
    if (type == kCrc) {
      std::vector<std::uint8_t> has;
      std::vector<std::uint32_t> crc;
      if (!ReadDigests(r, s->folders.size(), &has, &crc)) return false;
      for (std::size_t i = 0; i < s->folders.size(); ++i) s->folders[i].hasCrc = has[i], s->folders[i].crc = crc[i];
    } else if (!SkipData(r)) {
      return false;
    }
  }
  return r.ok();
}

// Splits each folder's output into substreams and fills subSizes, subHasCrc and subCrc in folder
// order. It needs the unpack sizes and folder CRCs, so ReadUnpackInfo must have run first. When no
// counts are stored, each folder keeps its default of one substream.
[[gnu::noinline]] bool ReadSubStreams(Reader& r, StreamsInfo* s) {
  std::uint64_t type = r.Number();
  if (type == kNumUnpackStream) {
    for (FolderInfo& f : s->folders) {
      // A folder with n substreams stores only n - 1 sizes, hence the one extra allowed over the
      // bytes left.
      f.numSubstreams = r.Number();
      if (f.numSubstreams > r.Left() + 1 || f.numSubstreams > kMaxFiles) return false;
    }
    type = r.Number();
  }
  std::uint64_t total = 0;
  for (FolderInfo& f : s->folders) {
    // The limit is tested after each addition. Each count is at most kMaxFiles, so the sum cannot
    // overflow, and the lists below stay bounded.
    total += f.numSubstreams;
    if (total > kMaxFiles) return false;
  }
  // Sizes: all but the last of each folder are stored; the last is the rest.
  bool haveSizes = type == kSize;
  s->subSizes.clear();
  for (FolderInfo& f : s->folders) {
    // A folder without substreams adds no entry, not even a remainder, so the later loops can step
    // by numSubstreams and stay aligned with subSizes.
    if (f.numSubstreams == 0) continue;
    std::uint64_t sum = 0;
    for (std::uint64_t i = 1; i < f.numSubstreams; ++i) {
      if (!haveSizes) return false;
      std::uint64_t v = r.Number();
      // Comparing with what remains of the folder keeps sum within UnpackSize() and the
      // subtraction from wrapping. For a folder of 100 bytes with three substreams, stored sizes
      // 30 and 50 leave 20 for the last.
      if (!r.ok() || v > f.UnpackSize() - sum) return false;
      sum += v;
      s->subSizes.push_back(v);
    }
    if (sum > f.UnpackSize()) return false;
    s->subSizes.push_back(f.UnpackSize() - sum);
  }
  // Only a size list uses up the id. Otherwise type still holds an id that has not been handled,
  // and the loop below starts with it.
  if (haveSizes) type = r.Number();
  // CRCs: folders with one substream and a folder CRC already have theirs.
  s->subHasCrc.assign(s->subSizes.size(), false);
  s->subCrc.assign(s->subSizes.size(), 0);
  std::size_t k = 0;
  for (FolderInfo& f : s->folders) {
    if (f.numSubstreams == 1 && f.hasCrc) s->subHasCrc[k] = true, s->subCrc[k] = f.crc;
    k += static_cast<std::size_t>(f.numSubstreams);
  }
  for (;;) {
    if (!r.ok()) return false;
    if (type == kEnd) break;
    if (type == kCrc) {
      // The stored digest list leaves out substreams whose CRC is already known from their folder,
      // so its length has to be worked out first.
      std::size_t missing = 0;
      for (FolderInfo& f : s->folders)
        if (!(f.numSubstreams == 1 && f.hasCrc)) missing += static_cast<std::size_t>(f.numSubstreams);
      std::vector<std::uint8_t> has;
      std::vector<std::uint32_t> crc;
      if (!ReadDigests(r, missing, &has, &crc)) return false;
      // m walks the stored digests and idx walks all substreams. If a folder with a known CRC
      // comes before one with three substreams, digest 0 goes to substream 1. The skip test must
      // match the one that counted `missing`, or m would run past the list.
      std::size_t m = 0, idx = 0;
      for (FolderInfo& f : s->folders) {
        if (f.numSubstreams == 1 && f.hasCrc) {
          ++idx;
          continue;
        }
        for (std::uint64_t i = 0; i < f.numSubstreams; ++i, ++idx, ++m)
          s->subHasCrc[idx] = has[m], s->subCrc[idx] = crc[m];
      }
    } else if (!SkipData(r)) {
      return false;
    }
    type = r.Number();
  }
  return r.ok();
}

// Each section is optional, but the order is fixed. After each one the next id is read into type,
// so a section out of place leaves type different from kEnd and the last line refuses it.
[[gnu::noinline]] bool ReadStreamsInfo(Reader& r, StreamsInfo* s) {
  std::uint64_t type = r.Number();
  if (type == kPackInfo) {
    if (!ReadPackInfo(r, s)) return false;
    type = r.Number();
  }
  if (type == kUnpackInfo) {
    if (!ReadUnpackInfo(r, s)) return false;
    type = r.Number();
  }
  bool haveSub = false;
  if (type == kSubStreamsInfo) {
    if (!ReadSubStreams(r, s)) return false;
    haveSub = true;
    type = r.Number();
  }
  if (!haveSub) {  // one substream per folder
    std::size_t n = s->folders.size();
    s->subSizes.assign(n, 0);
    s->subHasCrc.assign(n, 0);
    s->subCrc.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      const FolderInfo& f = s->folders[i];
      s->subSizes[i] = f.UnpackSize(), s->subHasCrc[i] = f.hasCrc, s->subCrc[i] = f.crc;
    }
  }
  // Pack streams must exist for every folder.
  std::size_t packs = 0;
  for (FolderInfo& f : s->folders) packs += f.packedStreams.size();
  // This keeps firstPack plus the folder's stream count inside packSizes for every folder, which
  // OpenFolder relies on when it indexes that list.
  if (packs > s->packSizes.size()) return false;
  return r.ok() && type == kEnd;
}

// Reads one kind of time for all files. Values are present only for files marked as defined; the
// others keep their `has` flag false. Any `which` other than kMTime or kCTime is stored as the
// access time.
bool ReadTimes(Reader& r, std::vector<FileRecord>& files, int which) {
  std::vector<std::uint8_t> defined;
  if (!ReadDefined(r, files.size(), &defined) || r.Byte() != 0) return false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!defined[i]) continue;
    std::uint64_t t = r.U64();
    ItemInfo& info = files[i].info;
    if (which == kMTime) info.hasMTime = true, info.mtime = t;
    else if (which == kCTime) info.hasCTime = true, info.ctime = t;
    else info.hasATime = true, info.atime = t;
  }
  return r.ok();
}

[[gnu::noinline]] bool ReadFilesInfo(Reader& r, std::vector<FileRecord>* files) {
  std::uint64_t n = r.Count(kMinFileBytes);
  if (!r.ok() || n > kMaxFiles) return false;
  files->assign(static_cast<std::size_t>(n), FileRecord());
  // emptyStream starts as all zeros, so without that property every file counts as having data.
  std::vector<std::uint8_t> emptyStream(files->size(), 0), emptyFile, anti;
  std::size_t numEmpty = 0;
  for (;;) {
    std::uint64_t type = r.Number();
    if (!r.ok()) return false;
    if (type == kEnd) break;
    std::uint64_t size = r.Number();
    const std::uint8_t* data = r.Take(size);
    if (!data) return false;
    // Each property gets a reader limited to its own bytes. It cannot run into the next property,
    // and whatever it leaves unread is skipped, because r has already moved past the block.
    Reader p(data, static_cast<std::size_t>(size));
    switch (type) {
      case kEmptyStream:
        if (!ReadBits(p, files->size(), &emptyStream)) return false;
        // The count is started afresh in case the property is repeated. It sets the length of the
        // kEmptyFile and kAnti vectors, so those have to come after this property.
        numEmpty = 0;
        for (std::uint8_t b : emptyStream) numEmpty += b;
        break;
      case kEmptyFile:
        if (!ReadBits(p, numEmpty, &emptyFile)) return false;
        break;
      case kAnti:
        if (!ReadBits(p, numEmpty, &anti)) return false;
        break;
      case kName: {
        if (p.Byte() != 0) return false;  // external names: never written
        for (FileRecord& f : *files) {
          std::u16string name;
          for (;;) {
            // Tested before reading because a failed Byte() returns 0, and a name cut short would
            // then look properly terminated.
            if (p.Left() < 2) return false;
            char16_t c = static_cast<char16_t>(p.Byte() | (p.Byte() << 8));
            if (c == 0) break;
            name += c;
          }
          f.name = Utf16ToUtf8(name);
        }
        break;
      }
      case kCTime:
      case kATime:
      case kMTime:
        if (!ReadTimes(p, *files, static_cast<int>(type))) return false;
        break;
      case kWinAttributes: {
        std::vector<std::uint8_t> defined;
        if (!ReadDefined(p, files->size(), &defined) || p.Byte() != 0) return false;
        for (std::size_t i = 0; i < files->size(); ++i)
          if (defined[i]) (*files)[i].info.hasAttributes = true, (*files)[i].info.attributes = p.U32();
        if (!p.ok()) return false;
        break;
      }
      default:  // comments, start positions, padding
        break;
    }
  }
  // e counts only the files without a stream, since emptyFile and anti have one item for each of
  // those. If files B and C of A, B, C have no stream and emptyFile is 1, 0, then B is an empty
  // file and C a folder. When the property is absent, a file without a stream is taken as a
  // folder.
  std::size_t e = 0;
  for (std::size_t i = 0; i < files->size(); ++i) {
    FileRecord& f = (*files)[i];
    f.hasStream = !emptyStream[i];
    if (!f.hasStream) {
      bool isFile = e < emptyFile.size() && emptyFile[e];
      f.isAnti = e < anti.size() && anti[e];
      f.isDir = !isFile;
      ++e;
    }
  }
  return r.ok();
}

Result ParseHeader(Reader& r, ParsedHeader* out) {
  std::uint64_t type = r.Number();
  if (type == kArchiveProperties) {
    for (;;) {
      std::uint64_t t = r.Number();
      if (!r.ok()) return BadHeader();
      if (t == kEnd) break;
      if (!SkipData(r)) return BadHeader();
    }
    type = r.Number();
  }
  // Refused with a problem of its own, so the user hears of an unsupported archive rather than a
  // damaged one.
  if (type == kAdditionalStreamsInfo) return Result(Problem::UnsupportedStructure);
  if (type == kMainStreamsInfo) {
    if (!ReadStreamsInfo(r, &out->streams)) return BadHeader();
    type = r.Number();
  }
  if (type == kFilesInfo) {
    if (!ReadFilesInfo(r, &out->files)) return BadHeader();
    type = r.Number();
  }
  if (!r.ok() || type != kEnd) return BadHeader();
  return {};
}

std::uint32_t Get32(const std::uint8_t* p) {
  // Little-endian. The top byte is widened to unsigned first, because as an int a value of 0x80 or
  // more would be shifted into the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t Get64(const std::uint8_t* p) { return Get32(p) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32); }

// Both callers turn StreamError::Data into BadHeader themselves, since the bytes being decoded
// there are a header.
Result StreamFailure(StreamError e) {
  switch (e) {
    case StreamError::Read: return CannotRead();
    case StreamError::Truncated: return Truncated();
    case StreamError::Memory: return OutOfMemory();
    default: return Result(Problem::DamagedData);
  }
}

}  // namespace

// Checks what the decoder chain depends on, and must pass before OpenFolder. The rule of one out
// stream per coder is what lets an out stream's index double as its coder's index, here and in
// FolderBuilder.
Result CheckFolder(const FolderInfo& f, std::size_t packCount) {
  for (const CoderInfo& c : f.coders) {
    // Tested before the supported methods, so that encryption is reported as such and not as an
    // unknown method.
    if (c.id == method::kAes) return Result(Problem::Encrypted);
    if (!MethodSupported(c.id)) return Result(Problem::UnsupportedMethod, MethodName(c.id));
    std::uint32_t wantIn = c.id == method::kBcj2 ? 4 : 1;
    if (c.numIn != wantIn || c.numOut != 1) return BadHeader();
  }
  if (f.firstPack + f.packedStreams.size() > packCount) return BadHeader();
  // Every in stream is fed exactly once: by a pack stream or by one bind pair.
  std::uint32_t totalIn = 0;
  for (const CoderInfo& c : f.coders) totalIn += c.numIn;
  for (std::uint32_t i = 0; i < totalIn; ++i) {
    int feeds = 0;
    for (auto p : f.packedStreams) feeds += p == i;
    for (auto& bp : f.bindPairs) feeds += bp.first == i;
    if (feeds != 1) return BadHeader();
  }
  for (std::uint32_t o = 0; o < f.coders.size(); ++o) {
    int uses = 0;
    for (auto& bp : f.bindPairs) uses += bp.second == o;
    if (uses > 1) return BadHeader();
  }
  // No cycles: following bind pairs from any coder ends within the coder count.
  for (std::uint32_t start = 0; start < f.coders.size(); ++start) {
    // Each out stream feeds at most one coder, so there is a single path to follow. Without a
    // cycle it visits no coder twice and ends in fewer steps than there are coders.
    std::uint32_t out = start;
    std::size_t steps = 0;
    for (;;) {
      // Find the coder whose in stream takes `out`; coders have one out stream each.
      const std::pair<std::uint32_t, std::uint32_t>* bp = nullptr;
      for (auto& p : f.bindPairs)
        if (p.second == out) bp = &p;
      if (!bp) break;
      // Turns the folder-wide in index into a coder by adding up in-stream counts. With counts 4,
      // 1 and 1, in stream 5 passes the first two coders (acc = 5) and lands on coder 2.
      std::uint32_t in = bp->first, coder = 0, acc = 0;
      while (coder < f.coders.size() && acc + f.coders[coder].numIn <= in) acc += f.coders[coder++].numIn;
      out = coder;
      if (++steps > f.coders.size()) return BadHeader();
    }
  }
  return {};
}

namespace {

// Builds the decoders backwards: Build starts at the coder giving the folder's output and calls
// itself for each in stream fed by another coder, until it reaches the pack streams. Each decoder
// is handed its finished inputs.
struct FolderBuilder {
  InputFile& file;
  const FolderInfo& folder;
  std::uint64_t packStart;          // absolute offset of the folder's first pack stream
  const std::uint64_t* packSizes;   // the folder's pack streams' sizes

  StreamError Build(std::uint32_t coder, std::size_t depth, std::unique_ptr<Stream>* out) {
    // Stops the recursion if the bind pairs form a loop; a chain without one cannot be deeper than
    // the number of coders.
    if (depth > folder.coders.size()) return StreamError::Data;
    const CoderInfo& c = folder.coders[coder];
    std::uint32_t firstIn = 0;
    for (std::uint32_t i = 0; i < coder; ++i) firstIn += folder.coders[i].numIn;
    std::vector<std::unique_ptr<Stream>> inputs(c.numIn);
    for (std::uint32_t k = 0; k < c.numIn; ++k) {
      std::uint32_t in = firstIn + k;
      std::unique_ptr<Stream>& s = inputs[k];
      bool found = false;
      std::uint64_t offset = packStart;
      // The offset advances by the size of each pack stream passed. The streams lie one after
      // another in the file, in packedStreams order, which need not be the order of the in
      // streams.
      for (std::size_t p = 0; p < folder.packedStreams.size(); offset += packSizes[p++]) {
        if (folder.packedStreams[p] == in) {
          s.reset(new FileRangeStream(file, offset, packSizes[p]));
          found = true;
        }
      }
      for (auto& bp : folder.bindPairs) {
        if (!found && bp.first == in) {
          StreamError e = Build(bp.second, depth + 1, &s);
          if (e != StreamError::None) return e;
          found = true;
        }
      }
      if (!found) return StreamError::Data;
    }
    return MakeDecoder(c.id, c.props, std::move(inputs), folder.unpackSizes[coder], out);
  }
};

}  // namespace

// `packBase` is the absolute position of pack stream 0 of the whole archive. The sizes of all pack
// streams before this folder are added to reach its first one. Starting Build at mainOut is right
// only because CheckFolder allows one out stream per coder.
StreamError OpenFolder(InputFile& file, std::uint64_t packBase, const StreamsInfo& streams, std::size_t folderIndex,
                       std::unique_ptr<Stream>* out) {
  const FolderInfo& f = streams.folders[folderIndex];
  std::uint64_t start = packBase;
  for (std::size_t i = 0; i < f.firstPack; ++i) start += streams.packSizes[i];
  FolderBuilder b{file, f, start, streams.packSizes.data() + f.firstPack};
  return b.Build(f.mainOut, 0, out);
}

Result ReadArchiveHeader(InputFile& file, std::uint64_t offset, ParsedHeader* out) {
  InitCrcTable();
  *out = ParsedHeader();
  std::uint8_t sh[32];
  std::size_t got = 0;
  if (!file.ReadAt(offset, sh, sizeof sh, &got)) return CannotRead();
  // ReadAt succeeds with fewer bytes at the end of the file, so a short read needs its own test
  // and is reported as truncation, not as a read error.
  if (got != sizeof sh) return Truncated();
  if (std::memcmp(sh, kSevenZipSignature, 6) != 0) return Result(Problem::NoArchive);
  if (sh[6] != 0) return Result(Problem::UnsupportedVersion);
  // The CRC at byte 8 covers the 20 bytes from 12 on: the offset, size and CRC of the next header.
  // It is checked before any of them is used.
  if (CrcDiffers(Crc32(0, sh + 12, 20), Get32(sh + 8))) return HeaderCrc();
  std::uint64_t nextOffset = Get64(sh + 12), nextSize = Get64(sh + 20);
  std::uint32_t nextCrc = Get32(sh + 28);
  if (nextSize == 0) return {};  // an empty archive
  std::uint64_t fileSize = file.Size();
  // The bytes after the 32-byte signature header, from which nextOffset and packPos are both
  // counted.
  std::uint64_t avail = fileSize > offset + 32 ? fileSize - offset - 32 : 0;
  // The first test ensures that the subtraction in the second cannot wrap; adding nextOffset and
  // nextSize could overflow.
  if (nextOffset > avail || nextSize > avail - nextOffset) return Truncated();
  if (nextSize > kMaxHeader) return BadHeader();
  Buffer header;
  if (!header.Allocate(static_cast<std::size_t>(nextSize))) return OutOfMemory();
  if (!file.ReadAt(offset + 32 + nextOffset, header.data(), header.size(), &got)) return CannotRead();
  if (got != header.size()) return Truncated();
  if (CrcDiffers(Crc32(0, header.data(), header.size()), nextCrc)) return HeaderCrc();

  // Encoded headers: decode folder 0 of the streams info into memory, then read again.
  for (int round = 0;; ++round) {
    Reader r(header.data(), header.size());
    std::uint64_t id = r.Number();
    if (id == kHeader) return ParseHeader(r, out);
    // Rounds 0 to 3 may each decode an encoded header; the fifth header read must be a plain one.
    // This ends a chain of headers that keep unpacking to further encoded ones.
    if (id != kEncodedHeader || round >= 4) return BadHeader();
    StreamsInfo s;
    if (!ReadStreamsInfo(r, &s) || s.folders.empty()) return BadHeader();
    const FolderInfo& f = s.folders[0];
    Result check = CheckFolder(f, s.packSizes.size());
    if (!check.ok()) {
      // All coders are searched, because CheckFolder stops at the first problem and may have met
      // another one before the AES coder.
      for (const CoderInfo& c : f.coders)
        if (c.id == method::kAes) return Result(Problem::EncryptedHeader);
      return check;
    }
    std::uint64_t packEnd = s.packPos;
    for (std::uint64_t v : s.packSizes) {
      // v is compared first so that avail - v cannot wrap, and packEnd then never exceeds avail.
      if (v > avail || packEnd > avail - v) return Truncated();
      packEnd += v;
    }
    std::uint64_t size = f.UnpackSize();
    if (size > kMaxHeader) return BadHeader();
    std::unique_ptr<Stream> stream;
    StreamError e = OpenFolder(file, offset + 32 + s.packPos, s, 0, &stream);
    if (e != StreamError::None) return e == StreamError::Data ? BadHeader() : StreamFailure(e);
    // The declared size is only a claim: the buffer grows with what really
    // decodes, so a few bytes that declare a huge header cost little.
    Buffer next;
    std::size_t want = static_cast<std::size_t>(size), have = 0;
    if (!next.Allocate(want < kHeaderStep ? want : kHeaderStep)) return OutOfMemory();
    for (;;) {
      e = ReadFull(*stream, next.data() + have, next.size() - have, &got);
      if (e != StreamError::None) return e == StreamError::Data ? BadHeader() : StreamFailure(e);
      have += got;
      // The stream ended before filling the buffer, so the header is shorter than declared.
      if (have < next.size()) return BadHeader();
      if (have == want) break;
      // Doubles the buffer without passing `want`. A 5 MiB header goes through 1, 2, 4 and 5 MiB,
      // each step taken only after the previous size was filled with decoded data.
      std::size_t grow = next.size() < want - next.size() ? next.size() : want - next.size();
      if (!next.Resize(next.size() + grow)) return OutOfMemory();
    }
    if (f.hasCrc && CrcDiffers(Crc32(0, next.data(), next.size()), f.crc)) return HeaderCrc();
    // The decoded bytes become the header read in the next round.
    header.Swap(next);
  }
}

}  // namespace sfxcore
