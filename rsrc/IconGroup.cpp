#include "rsrc/IconGroup.h"

#include <set>

#include "rsrc/Bytes.h"

namespace tarvelo::rsrc {

std::vector<std::uint16_t> IconGroupIds(std::string_view group) {
  std::vector<std::uint16_t> ids;
  if (group.size() < 6) return ids;
  std::size_t count = U16(group, 4, "");
  for (std::size_t i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i) ids.push_back(U16(group, 6 + 14 * i + 12, ""));
  return ids;
}

void SetIconGroup(ResDirectory& root, const ResName& name, std::uint16_t language,
                  const std::vector<IconImage>& images) {
  if (images.empty() || images.size() > kMaxIconImages) throw FormatError("an icon group holds 1 to 256 images");
  const ResName lang = ResName::Id(language);
  ResDirectory& groups = root.SubDirectory(ResName::Id(kTypeGroupIcon));
  ResDirectory& icons = root.SubDirectory(ResName::Id(kTypeIcon));

  std::vector<std::uint16_t> oldIds;
  std::uint32_t codePage = 0;
  if (ResEntry* g = groups.Find(name)) {
    if (!g->directory) throw FormatError("the resource tree holds data where a directory belongs");
    if (ResEntry* l = g->directory->Find(lang)) {
      if (!l->leaf) throw FormatError("the icon group is a directory instead of data");
      oldIds = IconGroupIds(l->leaf->bytes);
      codePage = l->leaf->codePage;
    }
  }
  std::set<std::uint16_t> stillListed;
  for (const ResEntry& g : groups.entries) {
    if (!g.directory) continue;
    for (const ResEntry& l : g.directory->entries) {
      if (!l.leaf || (g.name == name && l.name == lang)) continue;
      for (std::uint16_t id : IconGroupIds(l.leaf->bytes)) stillListed.insert(id);
    }
  }
  for (std::uint16_t id : oldIds) {
    if (stillListed.count(id)) continue;
    ResEntry* icon = icons.Find(ResName::Id(id));
    if (!icon || !icon->directory) continue;
    icon->directory->Remove(lang);
    if (icon->directory->entries.empty()) icons.Remove(ResName::Id(id));
  }

  std::set<std::uint16_t> used;
  for (const ResEntry& e : icons.entries)
    if (!e.name.isString) used.insert(e.name.id);
  std::string group;
  Append16(group, 0);
  Append16(group, 1);
  Append16(group, static_cast<std::uint16_t>(images.size()));
  std::uint32_t next = 1;
  for (const IconImage& img : images) {
    while (next <= 0xffff && used.count(static_cast<std::uint16_t>(next))) ++next;
    if (next > 0xffff) throw FormatError("no free icon ids are left in the file");
    auto id = static_cast<std::uint16_t>(next);
    used.insert(id);
    ResDirectory& languages = icons.SubDirectory(ResName::Id(id));
    ResEntry& e = languages.Insert(lang);
    e.leaf = std::make_unique<ResLeaf>();
    e.leaf->bytes = img.data;
    group.push_back(static_cast<char>(img.width));
    group.push_back(static_cast<char>(img.height));
    group.push_back(static_cast<char>(img.colorCount));
    group.push_back(static_cast<char>(img.reserved));
    Append16(group, img.planes);
    Append16(group, img.bitCount);
    Append32(group, static_cast<std::uint32_t>(img.data.size()));
    Append16(group, id);
  }
  ResDirectory& languages = groups.SubDirectory(name);
  ResEntry* e = languages.Find(lang);
  if (!e) e = &languages.Insert(lang);
  e->directory.reset();
  e->leaf = std::make_unique<ResLeaf>();
  e->leaf->bytes = std::move(group);
  e->leaf->codePage = codePage;
}

}  // namespace tarvelo::rsrc
