#include "cli/SettingsJson.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <map>

#include "sfx/core/BlockFormat.h"

namespace tarvelo::cli {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& field, const std::string& cause) {
  throw SettingsError("field " + field + ": " + cause);
}

// A NUL would end the text early wherever it is read as a C string (the
// module's block, the version resource, a command line): refused, not cut.
const std::string& NoNul(const std::string& text, const std::string& field) {
  if (text.find('\0') != std::string::npos) Fail(field, "it holds a NUL character (\\u0000)");
  return text;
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
      return page.FromUtf8(NoNul(v.get_ref<const std::string&>(), field));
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

json ParseObject(std::string_view text) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    throw SettingsError(std::string("not valid JSON: ") + e.what());
  }
  if (!doc.is_object()) throw SettingsError(std::string("expected a JSON object, found ") + KindOf(doc));
  return doc;
}

// Takes the version fields out of `doc` into `fields`.
void TakeVersionFields(json& doc, VersionFields& fields) {
  for (const VersionField& f : kVersionFields) {
    auto it = doc.find(f.name);
    if (it == doc.end()) continue;
    if (!it->is_string()) Fail(f.name, std::string("expected a string, found ") + KindOf(*it));
    fields.*f.member = NoNul(it->get_ref<const std::string&>(), f.name);
    doc.erase(it);
  }
  try {
    CheckVersionNumbers(fields);
  } catch (const std::invalid_argument& e) {
    throw SettingsError(e.what());
  }
}

InstallerSettings ReadSettings(json doc, const CodePage& page, const CodePage& pathPage) {
  // Unlike the window, every text left out stays empty: the module then
  // uses its own texts in the end user's language, and the questions and
  // messages that exist only when set are absent.
  InstallerSettings s;
  s.Display = true;
  s.GuiFlags = sfxcore::kAllGuiFlags;
  ReadObject(Reader(page, pathPage), doc, "", SettingsFields(), s);
  return s;
}

}  // namespace

InstallerSettings ParseSettingsJson(std::string_view text, const CodePage& page, const CodePage& pathPage) {
  return ReadSettings(ParseObject(text), page, pathPage);
}

InstallerSettings ParseSettingsJson(std::string_view text, const CodePage& page, const CodePage& pathPage,
                                    PipelineSettings& pipeline) {
  json doc = ParseObject(text);
  if (auto it = doc.find("FromDir"); it != doc.end()) {
    Reader(page, pathPage).Path(*it, "FromDir", pipeline.FromDir);
    doc.erase(it);
  }
  if (auto it = doc.find("Level"); it != doc.end()) {
    std::int32_t level = 0;
    Reader::Integer(*it, "Level", level);
    if (level < 0 || level > 9) Fail("Level", "expected 0 to 9, found " + std::to_string(level));
    pipeline.Level = level;
    doc.erase(it);
  }
  TakeVersionFields(doc, pipeline.Version);
  return ReadSettings(std::move(doc), page, pathPage);
}

void ParseVersionInfoJson(std::string_view text, VersionFields& fields) {
  json doc = ParseObject(text);
  VersionFields read = fields;
  TakeVersionFields(doc, read);
  if (!doc.empty()) Fail(doc.begin().key(), "unknown field (a version file holds only version fields)");
  fields = read;
}

std::string SettingsToJson(const InstallerSettings& s, const PipelineSettings& p, const CodePage& page,
                           const CodePage& pathPage) {
  auto text = [&](const AnsiText& t) { return page.ToUtf8(t); };
  auto path = [&](const AnsiText& t) { return pathPage.ToUtf8(t); };
  json shortcuts = json::array();
  for (const ShortcutSlot& slot : s.Shortcuts) {
    json o = json::object();
    o["DestDirType"] = slot.DestDirType;
    o["DestDirIsAllUser"] = slot.DestDirIsAllUser;
    o["SrcFile"] = text(slot.SrcFile);
    o["CmdLine"] = text(slot.CmdLine);
    o["DestSubDir"] = text(slot.DestSubDir);
    o["Desc"] = text(slot.Desc);
    o["Name"] = text(slot.Name);
    o["WorkDir"] = text(slot.WorkDir);
    shortcuts.push_back(std::move(o));
  }
  json runs = json::array();
  for (const AnsiText& r : s.RunPrograms) runs.push_back(text(r));
  json o = json::object();
  o["ArchiveFile"] = path(s.ArchiveFile);
  o["FromDir"] = path(p.FromDir);
  o["Level"] = p.Level;
  o["SfxFile"] = path(s.SfxFile);
  o["ExtractDir"] = text(s.ExtractDir);
  o["Display"] = s.Display;
  o["SelfDelete"] = s.SelfDelete;
  o["RunPrograms"] = std::move(runs);
  o["ExtractDlgWidth"] = s.ExtractDlgWidth;
  o["PathDlgWidth"] = s.PathDlgWidth;
  o["Title"] = text(s.Title);
  o["BeginPrompt"] = text(s.BeginPrompt);
  o["ExtractPathText"] = text(s.ExtractPathText);
  o["ExtractPathTitle"] = text(s.ExtractPathTitle);
  o["ExtractTitle"] = text(s.ExtractTitle);
  o["ExtractDialogText"] = text(s.ExtractDialogText);
  o["ExtractDialogCancelText"] = text(s.ExtractDialogCancelText);
  o["CancelPrompt"] = text(s.CancelPrompt);
  o["ErrorTitle"] = text(s.ErrorTitle);
  o["FinishMessage"] = text(s.FinishMessage);
  o["HelpMessage"] = text(s.HelpMessage);
  o["GuiFlags"] = s.GuiFlags;
  o["Shortcuts"] = std::move(shortcuts);
  o["IconFileName"] = path(s.IconFileName);
  o["ResHackerExeFile"] = path(s.ResHackerExeFile);
  for (const VersionField& f : kVersionFields) o[f.name] = p.Version.*f.member;
  return o.dump(2) + "\n";
}

}  // namespace tarvelo::cli
