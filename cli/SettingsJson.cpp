#include "cli/SettingsJson.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <map>

#include "config/Defaults.h"
#include "sfx/core/BlockFormat.h"

namespace tarvelo::cli {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& field, const std::string& cause) {
  throw SettingsError("field " + field + ": " + cause);
}

const char* KindOf(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::number_float: return "a fractional number";
    default: return "a number";
  }
}

class Reader {
 public:
  Reader(const CodePage& page, const CodePage& pathPage) : page_(page), pathPage_(pathPage) {}

  void Text(const json& v, const std::string& field, AnsiText& out) const { out = Convert(v, field, page_); }
  void Path(const json& v, const std::string& field, AnsiText& out) const { out = Convert(v, field, pathPage_); }

  static void Flag(const json& v, const std::string& field, bool& out) {
    if (!v.is_boolean()) Fail(field, std::string("expected true or false, found ") + KindOf(v));
    out = v.get<bool>();
  }

  static void Integer(const json& v, const std::string& field, std::int32_t& out) {
    if (!v.is_number_integer()) Fail(field, std::string("expected a whole number, found ") + KindOf(v));
    bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                                       : v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                             v.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (!fits) Fail(field, "the number does not fit in 32 bits");
    out = static_cast<std::int32_t>(v.get<std::int64_t>());
  }

  static const json& Array(const json& v, const std::string& field) {
    if (!v.is_array()) Fail(field, std::string("expected an array, found ") + KindOf(v));
    return v;
  }

 private:
  static AnsiText Convert(const json& v, const std::string& field, const CodePage& page) {
    if (!v.is_string()) Fail(field, std::string("expected a string, found ") + KindOf(v));
    try {
      return page.FromUtf8(v.get_ref<const std::string&>());
    } catch (const CodePageError& e) {
      Fail(field, e.what());
    }
  }

  const CodePage& page_;
  const CodePage& pathPage_;
};

template <typename Record>
using FieldTable = std::map<std::string, std::function<void(const Reader&, const json&, const std::string&, Record&)>>;

#define TEXT(f) {#f, [](const Reader& r, const json& v, const std::string& n, auto& s) { r.Text(v, n, s.f); }}
#define PATH(f) {#f, [](const Reader& r, const json& v, const std::string& n, auto& s) { r.Path(v, n, s.f); }}
#define FLAG(f) {#f, [](const Reader&, const json& v, const std::string& n, auto& s) { Reader::Flag(v, n, s.f); }}
#define INTEGER(f) {#f, [](const Reader&, const json& v, const std::string& n, auto& s) { Reader::Integer(v, n, s.f); }}

const FieldTable<ShortcutSlot>& SlotFields() {
  static const FieldTable<ShortcutSlot> table = {
      INTEGER(DestDirType), FLAG(DestDirIsAllUser), TEXT(SrcFile), TEXT(CmdLine),
      TEXT(DestSubDir),     TEXT(Desc),             TEXT(Name),    TEXT(WorkDir),
  };
  return table;
}

template <typename Record>
void ReadObject(const Reader& r, const json& obj, const std::string& prefix, const FieldTable<Record>& fields,
                Record& out) {
  for (const auto& [key, value] : obj.items()) {
    std::string name = prefix + key;
    auto it = fields.find(key);
    if (it == fields.end()) Fail(name, "unknown field");
    it->second(r, value, name, out);
  }
}

void ReadRunPrograms(const Reader& r, const json& v, const std::string& n, InstallerSettings& s) {
  s.RunPrograms.clear();
  const json& list = Reader::Array(v, n);
  for (std::size_t i = 0; i < list.size(); ++i) {
    AnsiText entry;
    r.Text(list[i], n + "[" + std::to_string(i) + "]", entry);
    s.RunPrograms.push_back(std::move(entry));
  }
}

void ReadShortcuts(const Reader& r, const json& v, const std::string& n, InstallerSettings& s) {
  const json& list = Reader::Array(v, n);
  if (list.size() > kShortcutSlotCount) Fail(n, "at most 5 shortcuts, found " + std::to_string(list.size()));
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string name = n + "[" + std::to_string(i) + "]";
    if (!list[i].is_object()) Fail(name, std::string("expected an object, found ") + KindOf(list[i]));
    ReadObject(r, list[i], name + ".", SlotFields(), s.Shortcuts[i]);
  }
}

const FieldTable<InstallerSettings>& SettingsFields() {
  static const FieldTable<InstallerSettings> table = {
      PATH(ArchiveFile),
      PATH(SfxFile),
      TEXT(ExtractDir),
      FLAG(Display),
      FLAG(SelfDelete),
      {"RunPrograms", ReadRunPrograms},
      INTEGER(ExtractDlgWidth),
      INTEGER(PathDlgWidth),
      TEXT(Title),
      TEXT(BeginPrompt),
      TEXT(ExtractPathText),
      TEXT(ExtractPathTitle),
      TEXT(ExtractTitle),
      TEXT(ExtractDialogText),
      TEXT(ExtractDialogCancelText),
      TEXT(CancelPrompt),
      TEXT(ErrorTitle),
      TEXT(FinishMessage),
      TEXT(HelpMessage),
      INTEGER(GuiFlags),
      {"Shortcuts", ReadShortcuts},
      PATH(IconFileName),
      PATH(ResHackerExeFile),
  };
  return table;
}

#undef TEXT
#undef PATH
#undef FLAG
#undef INTEGER

}  // namespace

InstallerSettings ParseSettingsJson(std::string_view text, const CodePage& page, const CodePage& pathPage) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    throw SettingsError(std::string("not valid JSON: ") + e.what());
  }
  if (!doc.is_object()) throw SettingsError(std::string("expected a JSON object, found ") + KindOf(doc));
  // The window's defaults; a default text is converted only when the file
  // leaves its field out, so a code page without Chinese still works when
  // every text is given.
  InstallerSettings s;
  s.Display = true;
  s.GuiFlags = sfxcore::kAllGuiFlags;
  ReadObject(Reader(page, pathPage), doc, "", SettingsFields(), s);
  for (const defaults::DefaultText& d : defaults::kTexts) {
    if (doc.contains(d.field)) continue;
    try {
      s.*d.member = page.FromUtf8(d.utf8);
    } catch (const CodePageError& e) {
      Fail(d.field, std::string("its default text: ") + e.what() + "; give the field a value");
    }
  }
  return s;
}

}  // namespace tarvelo::cli
