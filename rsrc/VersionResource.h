#pragma once
// A program's version information (VS_VERSION_INFO): built, checked, put in.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rsrc/ResourceTree.h"

namespace tarvelo::rsrc {

inline constexpr std::uint16_t kTypeVersion = 16;

// What a VS_VERSION_INFO holds: the fixed part and one string table, language
// neutral and Unicode ("000004b0"), whose pairs are UTF-8 here.
struct VersionInfo {
  std::uint16_t fileVersion[4] = {};
  std::uint16_t productVersion[4] = {};
  std::uint64_t fileDate = 0;  // FILETIME: 100 ns steps since 1601
  std::vector<std::pair<std::string, std::string>> strings;
};

// The resource's bytes as a program carries them. Throws FormatError for a
// text that is not UTF-8 or too long for the format.
std::string BuildVersionInfo(const VersionInfo& info);

// Throws FormatError unless `data` is one VS_VERSION_INFO block: its length,
// its key and its fixed part's signature.
void CheckVersionInfo(std::string_view data);

// A program has one version resource: every one there (any name, any
// language) goes and `data` takes its place under name/language.
void SetVersionResource(ResDirectory& root, const ResName& name, std::uint16_t language, std::string data);

}  // namespace tarvelo::rsrc
