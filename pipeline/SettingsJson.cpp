#include "pipeline/SettingsJson.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <vector>

namespace tarvelo::pipeline {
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

std::string RangeWords(std::int32_t low, std::int32_t high, bool bits) {
  const std::string range = std::to_string(low) + " to " + std::to_string(high);
  if (!bits) return range;
  std::string sum;
  for (std::int64_t bit = 1; bit <= high; bit <<= 1) {
    if (!(high & bit)) continue;
    if (!sum.empty()) sum += (bit << 1) > high ? " and " : ", ";
    sum += std::to_string(bit);
  }
  return "a sum of the bits " + sum + " (" + range + ")";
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

  // A whole number from `low` to `high`; with `bits`, a sum of the bits of `high`.
  static void Integer(const json& v, const std::string& field, std::int32_t& out,
                      std::int32_t low = std::numeric_limits<std::int32_t>::min(),
                      std::int32_t high = std::numeric_limits<std::int32_t>::max(), bool bits = false) {
    if (!v.is_number_integer()) Fail(field, std::string("expected a whole number, found ") + KindOf(v));
    const bool fits = v.is_number_unsigned() ? high >= 0 && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(high)
                                             : v.get<std::int64_t>() >= low && v.get<std::int64_t>() <= high;
    const bool onlyItsBits = !fits || !bits || (v.get<std::int64_t>() & ~static_cast<std::int64_t>(high)) == 0;
    if (!fits || !onlyItsBits) Fail(field, "expected " + RangeWords(low, high, bits) + ", found " + v.dump());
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

template <class Record>
const FieldOf<Record>* Find(std::span<const FieldOf<Record>> fields, const std::string& name) {
  for (const FieldOf<Record>& f : fields)
    if (name == f.name) return &f;
  return nullptr;
}

template <class Record>
void ReadObject(const Reader& r, const json& obj, const std::string& prefix, std::span<const FieldOf<Record>> fields,
                Record& out);

void ReadSlots(const Reader& r, const json& v, const std::string& n, ShortcutSlots& slots) {
  const json& list = Reader::Array(v, n);
  if (list.size() > slots.size()) Fail(n, "at most 5 shortcuts, found " + std::to_string(list.size()));
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string name = n + "[" + std::to_string(i) + "]";
    if (!list[i].is_object()) Fail(name, std::string("expected an object, found ") + KindOf(list[i]));
    ReadObject(r, list[i], name + ".", std::span<const SlotField>(kShortcutFields), slots[i]);
  }
}

template <class Record>
void ReadField(const Reader& r, const FieldOf<Record>& f, const json& v, const std::string& n, Record& out) {
  switch (f.kind) {
    case FieldKind::Path: r.Path(v, n, out.*f.text); break;
    case FieldKind::Text: r.Text(v, n, out.*f.text); break;
    case FieldKind::Flag: Reader::Flag(v, n, out.*f.flag); break;
    case FieldKind::Number: Reader::Integer(v, n, out.*f.number, f.minimum, f.maximum, f.bits); break;
    case FieldKind::List: {
      std::vector<AnsiText>& list = out.*f.list;
      list.clear();
      const json& items = Reader::Array(v, n);
      for (std::size_t i = 0; i < items.size(); ++i)
        r.Text(items[i], n + "[" + std::to_string(i) + "]", list.emplace_back());
      break;
    }
    case FieldKind::Shortcuts: ReadSlots(r, v, n, out.*f.shortcuts); break;
  }
}

template <class Record>
void ReadObject(const Reader& r, const json& obj, const std::string& prefix, std::span<const FieldOf<Record>> fields,
                Record& out) {
  for (const auto& [key, value] : obj.items()) {
    std::string name = prefix + key;
    const FieldOf<Record>* f = Find(fields, key);
    if (!f) Fail(name, "unknown field");
    ReadField(r, *f, value, name, out);
  }
}

template <class Record>
json WriteObject(const Record& in, std::span<const FieldOf<Record>> fields, const CodePage& page,
                 const CodePage& pathPage, json o) {
  for (const FieldOf<Record>& f : fields) {
    json& v = o[f.name];
    switch (f.kind) {
      case FieldKind::Path: v = pathPage.ToUtf8(in.*f.text); break;
      case FieldKind::Text: v = page.ToUtf8(in.*f.text); break;
      case FieldKind::Flag: v = in.*f.flag; break;
      case FieldKind::Number: v = in.*f.number; break;
      case FieldKind::List:
        v = json::array();
        for (const AnsiText& t : in.*f.list) v.push_back(page.ToUtf8(t));
        break;
      case FieldKind::Shortcuts:
        v = json::array();
        for (const ShortcutSlot& slot : in.*f.shortcuts)
          v.push_back(WriteObject(slot, std::span<const SlotField>(kShortcutFields), page, pathPage, json::object()));
        break;
    }
  }
  return o;
}

// The parser keeps the last of two equal keys; its callback sees every key
// as it comes, so the first one given twice is named, at any depth.
class KeysOnce {
 public:
  bool operator()(int, json::parse_event_t event, json& parsed) {
    using Event = json::parse_event_t;
    switch (event) {
      case Event::object_start:
      case Event::array_start: open_.push_back({event == Event::array_start, NameOfNext(), 0, {}, {}}); break;
      case Event::key: {
        Open& here = open_.back();
        here.key = parsed.get<std::string>();
        if (!here.keys.insert(here.key).second && twice_.empty()) twice_ = NameOfNext();
        break;
      }
      case Event::object_end:
      case Event::array_end:
        open_.pop_back();
        Ended();
        break;
      case Event::value: Ended(); break;
    }
    return true;
  }
  // The first key given twice, named as the messages name fields; empty when none.
  const std::string& Twice() const { return twice_; }

 private:
  struct Open {
    bool array;
    std::string name;
    std::size_t index = 0;       // of an array's next item
    std::string key;             // an object's latest key
    std::set<std::string> keys;  // an object's keys so far
  };
  std::string NameOfNext() const {
    if (open_.empty()) return "";
    const Open& here = open_.back();
    if (here.array) return here.name + "[" + std::to_string(here.index) + "]";
    return here.name.empty() ? here.key : here.name + "." + here.key;
  }
  void Ended() {
    if (!open_.empty() && open_.back().array) ++open_.back().index;
  }
  std::vector<Open> open_;
  std::string twice_;
};

json ParseObject(std::string_view text) {
  json doc;
  KeysOnce keys;
  try {
    doc = json::parse(text, std::ref(keys));
  } catch (const json::parse_error& e) {
    throw SettingsError(std::string("not valid JSON: ") + e.what());
  }
  if (!keys.Twice().empty()) Fail(keys.Twice(), "given twice (a key may appear once)");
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

void ReadSettings(const json& doc, const CodePage& page, const CodePage& pathPage, SettingsFields fields,
                  InstallerSettings& s) {
  // Unlike the window, every text left out stays empty: the module then
  // uses its own texts in the end user's language, and the questions and
  // messages that exist only when set are absent.
  ApplyDefaults(s, fields, nullptr);
  ReadObject(Reader(page, pathPage), doc, "", fields, s);
}

}  // namespace

InstallerSettings ParseSettingsJson(std::string_view text, const CodePage& page, const CodePage& pathPage) {
  InstallerSettings s;
  ReadSettings(ParseObject(text), page, pathPage, kSettingsFields, s);
  return s;
}

InstallerSettings ParseSettingsJson(std::string_view text, const CodePage& page, const CodePage& pathPage,
                                    PipelineSettings& pipeline) {
  InstallerSettings s;
  ParseSettingsJson(text, page, pathPage, pipeline, kSettingsFields, s);
  return s;
}

void ParseSettingsJson(std::string_view text, const CodePage& page, const CodePage& pathPage,
                       PipelineSettings& pipeline, SettingsFields fields, InstallerSettings& settings) {
  json doc = ParseObject(text);
  if (auto it = doc.find("FromDir"); it != doc.end()) {
    Reader(page, pathPage).Path(*it, "FromDir", pipeline.FromDir);
    doc.erase(it);
  }
  if (auto it = doc.find("Level"); it != doc.end()) {
    std::int32_t level = 0;
    Reader::Integer(*it, "Level", level, 0, 9);
    pipeline.Level = level;
    doc.erase(it);
  }
  TakeVersionFields(doc, pipeline.Version);
  for (auto [key, member] : {std::pair{"SignPkcs12", &PipelineSettings::SignPkcs12},
                             std::pair{"SignPasswordFile", &PipelineSettings::SignPasswordFile}})
    if (auto it = doc.find(key); it != doc.end()) {
      Reader(page, pathPage).Path(*it, key, pipeline.*member);
      doc.erase(it);
    }
  if (auto it = doc.find("TimestampUrls"); it != doc.end()) {
    const json& urls = Reader::Array(*it, "TimestampUrls");
    pipeline.TimestampUrls.clear();
    for (std::size_t i = 0; i < urls.size(); ++i) {
      const std::string name = "TimestampUrls[" + std::to_string(i) + "]";
      if (!urls[i].is_string()) Fail(name, std::string("expected a string, found ") + KindOf(urls[i]));
      pipeline.TimestampUrls.push_back(NoNul(urls[i].get_ref<const std::string&>(), name));
    }
    doc.erase(it);
  }
  std::optional<std::string> languages;
  if (auto it = doc.find("Languages"); it != doc.end()) {
    if (!it->is_string()) Fail("Languages", std::string("expected a string, found ") + KindOf(*it));
    languages = NoNul(it->get_ref<const std::string&>(), "Languages");
    doc.erase(it);
  }
  ReadSettings(doc, page, pathPage, fields, settings);
  if (languages) settings.Languages = *languages;
}

bool IsSettingsFileKey(std::string_view key) {
  // The build steps' fields, read beside the table by ParseSettingsJson.
  for (const char* name : {"FromDir", "Level", "SignPkcs12", "SignPasswordFile", "TimestampUrls", "Languages"})
    if (key == name) return true;
  for (const SettingsField& f : kSettingsFields)
    if (key == f.name) return true;
  for (const VersionField& f : kVersionFields)
    if (key == f.name) return true;
  return false;
}

void CheckJsonObject(std::string_view text) { ParseObject(text); }

void ParseVersionInfoJson(std::string_view text, VersionFields& fields) {
  json doc = ParseObject(text);
  VersionFields read = fields;
  TakeVersionFields(doc, read);
  if (!doc.empty()) Fail(doc.begin().key(), "unknown field (a version file holds only version fields)");
  fields = read;
}

std::string SettingsToJson(const InstallerSettings& s, const PipelineSettings& p, const CodePage& page,
                           const CodePage& pathPage, SettingsFields fields) {
  json o = json::object();
  o["FromDir"] = pathPage.ToUtf8(p.FromDir);
  o["Level"] = p.Level;
  for (const VersionField& f : kVersionFields) o[f.name] = p.Version.*f.member;
  if (!p.SignPkcs12.empty()) o["SignPkcs12"] = pathPage.ToUtf8(p.SignPkcs12);
  if (!p.SignPasswordFile.empty()) o["SignPasswordFile"] = pathPage.ToUtf8(p.SignPasswordFile);
  if (!p.TimestampUrls.empty()) o["TimestampUrls"] = p.TimestampUrls;
  // "all" is what an absent key means, so --print-settings stays as it was.
  if (!s.Languages.empty() && s.Languages != "all") o["Languages"] = s.Languages;
  return WriteObject(s, fields, page, pathPage, std::move(o)).dump(2) + "\n";
}

std::string SettingsFieldList(SettingsFields fields, std::size_t indent, std::size_t width) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    text += fields[i].name;
    if (fields[i].kind == FieldKind::List) text += " (array of texts)";
    if (fields[i].kind == FieldKind::Shortcuts) {
      static_assert(kShortcutSlotCount == 5, "the help says five");
      text += " (array of up to five objects with";
      for (std::size_t k = 0; k < std::size(kShortcutFields); ++k)
        text += std::string(k == 0 ? " " : ", ") + kShortcutFields[k].name;
      text += ")";
    }
    text += i + 1 < fields.size() ? ", " : ";";
  }
  return FillLines(text, indent, width);
}

std::vector<std::pair<std::string, std::string>> NonEmptyDefaults(SettingsFields fields) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const SettingsField& f : fields) {
    if (f.initial == 0) continue;
    if (f.kind == FieldKind::Flag) out.emplace_back(f.name, "true");
    if (f.kind == FieldKind::Number) out.emplace_back(f.name, std::to_string(f.initial));
  }
  if (PipelineSettings pipeline; pipeline.Level != 0) out.emplace_back("Level", std::to_string(pipeline.Level));
  out.emplace_back("Languages", "all");  // read beside the table, by ParseSettingsJson
  return out;
}

std::string LeftOutSentence(SettingsFields fields) {
  const auto defaults = NonEmptyDefaults(fields);
  std::string text = "A field left out is empty, false or 0";
  for (std::size_t i = 0; i < defaults.size(); ++i)
    text += (i == 0 ? ", except " : i + 1 < defaults.size() ? ", " : " and ") + defaults[i].first + " (" +
            defaults[i].second + ")";
  return text + ".";
}

std::string FillLines(std::string_view text, std::size_t indent, std::size_t width) {
  std::string out, line;
  for (std::size_t p = 0; p < text.size();) {
    std::size_t space = text.find(' ', p);
    std::string_view word = text.substr(p, space == std::string_view::npos ? std::string_view::npos : space - p);
    p = space == std::string_view::npos ? text.size() : space + 1;
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      out += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  return out + std::string(indent, ' ') + line + "\n";
}

}  // namespace tarvelo::pipeline
