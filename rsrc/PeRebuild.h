#pragma once
// The image written again around a new resource tree.
#include <cstdint>
#include <string>
#include <string_view>

#include "rsrc/PeLayout.h"
#include "rsrc/ResourceTree.h"

namespace tarvelo::rsrc {

// The new image for `root`. The section that holds only the resources is
// rebuilt in place when it is the last one (it may grow) or when the new tree
// fits in it; otherwise the tree goes into a new last section.
// Section table, SizeOfImage, SizeOfInitializedData, the resource entry of
// the data directory and a symbol table pointer behind the image follow.
// The checksum field is left for the caller (PeChecksum).
struct RebuiltImage {
  std::string bytes;
  bool appendedSection = false;
  std::uint32_t checkSumOffset = 0;
};
RebuiltImage RebuildImage(const PeLayout& layout, std::string_view image, const ResDirectory& root);

}  // namespace tarvelo::rsrc
