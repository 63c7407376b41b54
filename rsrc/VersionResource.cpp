/*
 * Builds the nested, length-prefixed blocks of version information, checks the head of such a
 * block and puts one into a resource tree. BuildVersionInfo works from the inside out: VersionNode
 * returns a finished block, which then becomes a child of the next. SetVersionResource stores its
 * bytes as given, so a caller holding bytes from elsewhere has to run CheckVersionInfo itself.
 */
#include "rsrc/VersionResource.h"

#include "rsrc/Bytes.h"

namespace tarvelo::rsrc {
namespace {

// UTF-8 to UTF-16LE bytes.
std::string Utf16(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0 || utf8.size() - i <= static_cast<std::size_t>(more))
      throw FormatError("a version text is not UTF-8");
    // The mask strips the length bits of the lead byte: for C3 A9 it is 0x1F, leaving 3, and 3 <<
    // 6 | 0x29 gives U+00E9.
    std::uint32_t cp = more == 0 ? c : c & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
      auto d = static_cast<unsigned char>(utf8[i + k]);
      if ((d & 0xC0) != 0x80) throw FormatError("a version text is not UTF-8");
      cp = cp << 6 | (d & 0x3F);
    }
    // The smallest code point for each length, so that overlong forms fail: C0 80 decodes to 0,
    // below 0x80.
    static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw FormatError("a version text is not UTF-8");
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      Append16(out, static_cast<std::uint16_t>(0xD800 | cp >> 10));
      Append16(out, static_cast<std::uint16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      Append16(out, static_cast<std::uint16_t>(cp));
    }
    i += static_cast<std::size_t>(more) + 1;
  }
  return out;
}

void Align4(std::string& b) {
  while (b.size() % 4) b.push_back('\0');
}

// One node of the version tree: length, value length, type, key, value,
// children, each starting on a 4-byte boundary. The length leaves out the
// padding after the last child.
std::string VersionNode(std::string_view key, std::string_view value, std::uint16_t valueLength, bool text,
                        const std::vector<std::string>& children) {
  // Padding is counted from the node's own start. That holds inside the parent too, because a
  // child is placed there at a multiple of 4.
  std::string b(6, '\0');
  b += Utf16(key);
  Append16(b, 0);
  Align4(b);
  b += value;
  for (const std::string& child : children) {
    Align4(b);
    b += child;
  }
  if (b.size() > 0xffff) throw FormatError("the version information is too long");
  Put16(b, 0, static_cast<std::uint16_t>(b.size()));
  Put16(b, 2, valueLength);
  Put16(b, 4, text ? 1 : 0);
  return b;
}

constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
// Must equal the thirteen 32-bit fields that BuildVersionInfo appends.
constexpr std::size_t kFixedInfoSize = 52;

}  // namespace

std::string BuildVersionInfo(const VersionInfo& info) {
  auto pair32 = [](const std::uint16_t* v, int i) { return static_cast<std::uint32_t>(v[i]) << 16 | v[i + 1]; };
  std::string fixed;
  Append32(fixed, kFixedInfoSignature);
  Append32(fixed, 0x00010000);  // structure version 1.0
  Append32(fixed, pair32(info.fileVersion, 0));
  Append32(fixed, pair32(info.fileVersion, 2));
  Append32(fixed, pair32(info.productVersion, 0));
  Append32(fixed, pair32(info.productVersion, 2));
  Append32(fixed, 0x3F);     // flags mask
  Append32(fixed, 0);        // flags
  Append32(fixed, 0x40004);  // NT, 32-bit Windows API
  Append32(fixed, 1);        // an application
  Append32(fixed, 0);
  Append32(fixed, static_cast<std::uint32_t>(info.fileDate >> 32));
  Append32(fixed, static_cast<std::uint32_t>(info.fileDate));

  std::vector<std::string> strings;
  for (const auto& [key, value] : info.strings) {
    if (key.empty()) throw FormatError("a version text has no name");
    std::string v = Utf16(value);
    Append16(v, 0);
    // A text's value length counts UTF-16 units with the terminator, so "1.0" gives 4. The cap
    // keeps the cast from wrapping; a text that long makes VersionNode throw anyway.
    strings.push_back(VersionNode(key, v, static_cast<std::uint16_t>(std::min<std::size_t>(v.size() / 2, 0xffff)), true, {}));
  }
  std::vector<std::string> children;
  // The key spells language 0000 and code page 04b0 in hex, and has to agree with the Translation
  // pair below.
  children.push_back(VersionNode("StringFileInfo", {}, 0, true, {VersionNode("000004b0", {}, 0, true, strings)}));
  std::string translation;
  Append16(translation, 0);       // language neutral
  Append16(translation, 0x04B0);  // Unicode
  children.push_back(VersionNode("VarFileInfo", {}, 0, true, {VersionNode("Translation", translation, 4, false, {})}));
  return VersionNode("VS_VERSION_INFO", fixed, kFixedInfoSize, false, children);
}

void CheckVersionInfo(std::string_view data) {
  static const std::string key = Utf16("VS_VERSION_INFO");
  constexpr std::size_t kValueAt = 6 + 32 + 2;  // header, key and its terminator, padding
  // The size test comes first so that the later reads stay inside the data. The stored length must
  // match exactly, so a block with padding behind it is refused.
  if (data.size() < kValueAt + kFixedInfoSize || U16(data, 0, "") != data.size() ||
      data.substr(6, key.size()) != key || U16(data, 2, "") != kFixedInfoSize ||
      U32(data, kValueAt, "") != kFixedInfoSignature)
    throw FormatError("not a VS_VERSION_INFO block");
}

void SetVersionResource(ResDirectory& root, const ResName& name, std::uint16_t language, std::string data) {
  // Removing the whole type first means the directories below are made new, so Insert can't leave
  // a duplicate language.
  root.Remove(ResName::Id(kTypeVersion));
  ResEntry& entry = root.SubDirectory(ResName::Id(kTypeVersion)).SubDirectory(name).Insert(ResName::Id(language));
  entry.leaf = std::make_unique<ResLeaf>();
  entry.leaf->bytes = std::move(data);
}

}  // namespace tarvelo::rsrc
