#pragma once
// An icon group in a resource tree: the group entry and the icons it lists.
#include <cstdint>
#include <string_view>
#include <vector>

#include "rsrc/IconFile.h"
#include "rsrc/ResourceTree.h"

namespace tarvelo::rsrc {

inline constexpr std::uint16_t kTypeIcon = 3;
inline constexpr std::uint16_t kTypeGroupIcon = 14;

// Adds or overwrites the icon group name/language with the images: new icon
// entries under unused ids; the old group's icons go unless another group
// still lists them; everything else stays.
void SetIconGroup(ResDirectory& root, const ResName& name, std::uint16_t language,
                  const std::vector<IconImage>& images);

// The ids an icon group lists; a damaged group lists the ids that fit.
std::vector<std::uint16_t> IconGroupIds(std::string_view group);

}  // namespace tarvelo::rsrc
