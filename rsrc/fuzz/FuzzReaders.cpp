// Fuzzes the editor's readers. The first byte picks the input's kind: odd, an
// .ico file; even, a PE file, which is then given a new icon group, rebuilt,
// and read back; what comes back must hold that group.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rsrc/ResourceEditor.h"

using namespace tarvelo::rsrc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    try {
      auto images = ParseIco(in);
      if (images.empty() || images.size() > kMaxIconImages) std::abort();
    } catch (const FormatError&) {
    }
    return 0;
  }
  PeLayout layout;
  ResDirectory root;
  try {
    layout = ParseHeaders(in.substr(0, kHeaderProbe), in.size());
    root = ReadResources(layout, in.substr(0, layout.imageEnd));
  } catch (const FormatError&) {
    return 0;
  }
  IconImage image;
  image.width = image.height = 16;
  image.data = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'p');
  RebuiltImage rebuilt;
  try {
    SetIconGroup(root, ResName::Id(101), 0, {image, image});
    rebuilt = RebuildImage(layout, in.substr(0, layout.imageEnd), root);
  } catch (const FormatError&) {
    return 0;  // a tree of the wrong shape, or no room: refused cleanly
  }
  // What the editor writes must read back, with the group it put in.
  PeLayout again = ParseHeaders(std::string_view(rebuilt.bytes).substr(0, kHeaderProbe), rebuilt.bytes.size());
  if (again.imageEnd != rebuilt.bytes.size()) std::abort();
  ResDirectory back = ReadResources(again, rebuilt.bytes);
  ResEntry* groups = back.Find(ResName::Id(kTypeGroupIcon));
  if (!groups || !groups->directory) std::abort();
  ResEntry* group = groups->directory->Find(ResName::Id(101));
  if (!group || !group->directory) std::abort();
  ResEntry* leaf = group->directory->Find(ResName::Id(0));
  if (!leaf || !leaf->leaf || IconGroupIds(leaf->leaf->bytes).size() != 2) std::abort();
  return 0;
}
