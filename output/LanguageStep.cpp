#include "output/LanguageStep.h"

#include <memory>

#include "Carried.h"
#include "CarriedPack.h"
#include "rsrc/Bytes.h"
#include "rsrc/PeRebuild.h"

namespace tarvelo {
namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

sfxwords::LanguageSet ParseLanguages(std::string_view list) {
  list = Trimmed(list);
  if (list.empty() || list == "all" || list == "ALL" || list == "All") return sfxwords::kAllLanguages;
  sfxwords::LanguageSet set = sfxwords::Bit(sfxwords::Language::English);
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view tag = Trimmed(list.substr(0, comma));
    sfxwords::Language language;
    if (!sfxwords::LanguageNamed(tag, &language))
      throw LanguagesError("unknown language \"" + std::string(tag) + "\" (known: all or " + KnownLanguageTags() +
                           ")");
    set |= sfxwords::Bit(language);
    if (comma == std::string_view::npos) return set;
    list.remove_prefix(comma + 1);
  }
}

std::string KnownLanguageTags() {
  std::string tags;
  for (const sfxwords::LanguageInfo& info : sfxwords::kLanguages) {
    if (!tags.empty()) tags += ", ";
    tags += info.tag;
  }
  return tags;
}

std::string ModuleWithLanguages(std::string module, sfxwords::LanguageSet languages) {
  std::string texts = sfxwords::carried::Build(languages);
  if (texts.empty()) {
    if (languages & ~sfxwords::kBuiltIn) throw LanguagesError("cannot pack the installer's languages");
    return module;
  }
  try {
    const rsrc::PeLayout layout = rsrc::ParseHeaders(module, module.size());
    const std::string_view image(module.data(), layout.imageEnd);
    rsrc::ResDirectory root = rsrc::ReadResources(layout, image);
    rsrc::ResDirectory& names = root.SubDirectory(rsrc::ResName::Id(sfxwords::carried::kType));
    rsrc::ResDirectory& inLanguages = names.SubDirectory(rsrc::ResName::Id(sfxwords::carried::kName));
    inLanguages.entries.clear();
    rsrc::ResEntry& entry = inLanguages.Insert(rsrc::ResName::Id(0));
    entry.leaf = std::make_unique<rsrc::ResLeaf>();
    entry.leaf->bytes = std::move(texts);
    rsrc::RebuiltImage rebuilt = rsrc::RebuildImage(layout, image, root);
    std::string out = std::move(rebuilt.bytes);
    out.append(module, layout.imageEnd, std::string::npos);
    if (layout.checkSum != 0) {
      // Windows checks it for drivers only, but a tool that reads it should find it right.
      rsrc::PeChecksum sum;  // over the file with the field still zero, as RebuildImage left it
      sum.Add(out);
      rsrc::Put32(out, rebuilt.checkSumOffset, sum.Finish(out.size()));
    }
    return out;
  } catch (const rsrc::FormatError& e) {
    throw LanguagesError(std::string("the module cannot take the installer's languages: ") + e.what());
  }
}

}  // namespace tarvelo
