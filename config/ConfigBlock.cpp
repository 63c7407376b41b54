#include "config/ConfigBlock.h"

namespace tarvelo {
namespace {

constexpr const char* kCrLf = "\r\n";

// A used slot's value: its code, then each text in braces, then the icon's empty braces.
AnsiText ShortcutValue(const ShortcutSlot& slot) {
  AnsiText value = ShortcutTypeCode(slot.DestDirType, slot.DestDirIsAllUser);
  for (const SlotField& f : kShortcutFields) {
    if (f.kind != FieldKind::Text) continue;
    value += ",{";
    value += slot.*f.text;
    value += '}';
  }
  return value + ",{}";
}

// Escaped as the block has always been: a path's first backslash doubled, a
// shortcut's first backslash and first percent sign.
AnsiText Line(const BlockEntry& e, const CodePage& page) {
  AnsiText value = e.value;
  if (e.firstBackslashDoubled || e.slot) value = DoubleFirst(std::move(value), '\\', page);
  if (e.slot) value = DoubleFirst(std::move(value), '%', page);
  return e.key + AnsiText("=\"") + value + '"' + kCrLf;
}

}  // namespace

AnsiText ShortcutTypeCode(std::int32_t destDirType, bool destDirIsAllUser) {
  static constexpr const char* kPlaces[] = {"D", "S", "P", "T"};
  AnsiText code = destDirType >= 0 && destDirType < 4 ? kPlaces[destDirType] : "";
  if (!destDirIsAllUser) code += 'u';
  return code;
}

std::vector<BlockEntry> BlockEntries(const InstallerSettings& s, SettingsFields fields) {
  std::vector<BlockEntry> e;
  for (const SettingsField& f : fields) {
    if (!f.key) continue;
    const bool escaped = f.firstBackslashDoubled;
    switch (f.kind) {
      case FieldKind::Path: break;
      case FieldKind::Text:
        if (!(s.*f.text).empty()) e.push_back({f.key, f.name, s.*f.text, escaped});
        break;
      case FieldKind::Flag:
        if (int v = s.*f.flag ? f.whenTrue : f.whenFalse; v != kNoLine) e.push_back({f.key, f.name, std::to_string(v)});
        break;
      case FieldKind::Number:
        if (s.*f.number != 0) e.push_back({f.key, f.name, std::to_string(s.*f.number)});
        break;
      case FieldKind::List: {
        const std::vector<AnsiText>& list = s.*f.list;
        for (std::size_t i = 0; i < list.size(); ++i)
          e.push_back({f.key, std::string(f.name) + "[" + std::to_string(i) + "]", list[i], escaped});
        break;
      }
      case FieldKind::Shortcuts: {
        const ShortcutSlots& slots = s.*f.shortcuts;
        for (std::size_t i = 0; i < slots.size(); ++i)
          if (!slots[i].SrcFile.empty())
            e.push_back({f.key, std::string(f.name) + "[" + std::to_string(i) + "]", ShortcutValue(slots[i]), false,
                         &slots[i]});
        break;
      }
    }
  }
  return e;
}

std::string BuildConfigBlock(std::span<const BlockEntry> entries, const CodePage& page) {
  AnsiText t(sfxcore::kStartMarker);
  t += kCrLf;
  for (const BlockEntry& e : entries) t += Line(e, page);
  t += sfxcore::kEndMarker;
  return page.ToUtf8(t);
}

std::string BuildConfigBlock(const InstallerSettings& s, const CodePage& page, SettingsFields fields) {
  return BuildConfigBlock(BlockEntries(s, fields), page);
}

std::string BuildConfigBlock(const InstallerSettings& settings) {
  return BuildConfigBlock(settings, AnsiCodePage());
}

}  // namespace tarvelo
