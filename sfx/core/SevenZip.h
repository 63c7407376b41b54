#pragma once
// The 7z container: header structures and their reader.
#include "Internal.h"

namespace sfxcore {

struct CoderInfo {
  std::uint64_t id = 0;
  std::uint32_t numIn = 1, numOut = 1;  // packed side, unpacked side
  std::vector<std::uint8_t> props;
};

struct FolderInfo {
  std::vector<CoderInfo> coders;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> bindPairs;  // (in index, out index)
  std::vector<std::uint32_t> packedStreams;                         // in indices fed by pack streams
  std::vector<std::uint64_t> unpackSizes;                           // one per out stream
  std::uint32_t mainOut = 0;                                        // the out stream not bound
  bool hasCrc = false;
  std::uint32_t crc = 0;
  std::size_t firstPack = 0;        // index of its first pack stream
  std::uint64_t numSubstreams = 1;
  std::uint64_t UnpackSize() const { return unpackSizes[mainOut]; }
};

struct StreamsInfo {
  std::uint64_t packPos = 0;
  std::vector<std::uint64_t> packSizes;
  std::vector<FolderInfo> folders;
  // One per substream, folder by folder.
  std::vector<std::uint64_t> subSizes;
  std::vector<std::uint8_t> subHasCrc;
  std::vector<std::uint32_t> subCrc;
};

struct FileRecord {
  std::string name;  // as stored, converted to UTF-8
  bool hasStream = true, isDir = false, isAnti = false;
  ItemInfo info;
};

struct ParsedHeader {
  StreamsInfo streams;
  std::vector<FileRecord> files;
};

// Reads the header at `offset` (signature header, possibly encoded header).
// `headerMethodCheck` refuses unsupported methods of an encoded header.
Result ReadArchiveHeader(InputFile& file, std::uint64_t offset, ParsedHeader* out);

// Checks every coder of every folder: methods, encryption, stream wiring.
Result CheckFolder(const FolderInfo& folder, std::size_t packCount);

// Builds the decoder chain of a folder over its pack streams.
StreamError OpenFolder(InputFile& file, std::uint64_t packBase, const StreamsInfo& streams, std::size_t folderIndex,
                       std::unique_ptr<Stream>* out);

}  // namespace sfxcore
