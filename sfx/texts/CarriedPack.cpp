#include "CarriedPack.h"

#include "Blob.h"
#include "Carried.h"
#include "Pack.h"
#include "Translations.h"

namespace sfxwords::carried {
namespace {

void PutLe(std::string* out, std::uint32_t v, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) out->push_back(static_cast<char>(v >> (8 * i) & 0xff));
}

}  // namespace

std::string Build(LanguageSet languages) {
  std::string raw, index;
  unsigned count = 0;
  for (unsigned l = 0; l < kLanguageCount; ++l) {
    const Language language = static_cast<Language>(l);
    if (!(languages & Bit(language)) || (kBuiltIn & Bit(language))) continue;
    PutLe(&index, InfoOf(language).langId, 2);
    PutLe(&index, static_cast<std::uint32_t>(raw.size()), 4);
    for (unsigned i = 0; i < blob::kStrings; ++i) {
      raw += TableText(language, i);
      raw.push_back('\0');
    }
    ++count;
  }
  if (count == 0) return std::string();
  const Packed packed = Pack(raw, false);
  if (!UnpacksTo(packed, raw)) return std::string();
  std::string out;
  out.push_back(static_cast<char>(count));
  out.push_back(static_cast<char>(packed.lc));
  out.push_back(static_cast<char>(packed.lp));
  out.push_back(static_cast<char>(packed.pb));
  PutLe(&out, static_cast<std::uint32_t>(raw.size()), 4);
  return out + index + packed.data;
}

LanguageSet LanguagesIn(const std::string& resource) {
  LanguageSet found = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(resource.data());
  for (unsigned l = 0; l < kLanguageCount; ++l) {
    Part part;
    const Language language = static_cast<Language>(l);
    if (Find(bytes, resource.size(), InfoOf(language).langId, &part)) found |= Bit(language);
  }
  return found;
}

}  // namespace sfxwords::carried
