// The table of fields: a row added to a copy of it reaches the block, the
// check, the JSON and the help alike; the manual page lists every row; and
// the check pairs the block's entries by key.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <vector>

#include "TestKit.h"
#include "pipeline/SettingsJson.h"
#include "config/ConfigBlock.h"
#include "config/SettingsFields.h"
#include "output/InstallerCheck.h"

namespace tarvelo {
namespace {

const CodePage& Utf8() { return CodePage::Utf8(); }

// A record with one member more, as the next field would come.
struct WithExtra : InstallerSettings {
  AnsiText Extra;
  std::int32_t ExtraNumber = 0;
};

// The table's pointers reach into the base record; the new row's reaches
// the derived member through it, valid on WithExtra objects only.
std::vector<SettingsField> FieldsWithExtra() {
  std::vector<SettingsField> fields(std::begin(kSettingsFields), std::end(kSettingsFields));
  auto extra = static_cast<AnsiText InstallerSettings::*>(&WithExtra::Extra);
  // Between the texts and the flags, so the new line must come in its place, not at the end.
  auto at = std::find_if(fields.begin(), fields.end(),
                         [](const SettingsField& f) { return f.name == std::string("GuiFlags"); });
  fields.insert(at, TextField("Extra", extra, "ExtraText").FirstBackslashDoubled());
  return fields;
}

WithExtra Sample() {
  WithExtra s;
  static_cast<InstallerSettings&>(s) = DefaultInstallerSettings(Utf8());
  s.Title = "Demo";
  s.RunPrograms = {"setup.exe"};
  s.Shortcuts[1] = {1, true, "%T\\a.exe", "", "", "", "A", ""};
  s.Extra = "C:\\额外\\x";
  return s;
}

TEST(SettingsFields, ARowAddedToACopyReachesTheBlockTheCheckAndTheJson) {
  const std::vector<SettingsField> fields = FieldsWithExtra();
  WithExtra s = Sample();

  // The block: the base block with the new line in its row's place, escaped as its row says.
  const std::string base = BuildConfigBlock(s, Utf8());
  const std::string block = BuildConfigBlock(s, Utf8(), fields);
  const std::string line = "ExtraText=\"C:\\\\额外\\x\"\r\n";
  const std::size_t flags = base.find("GUIFlags=");
  ASSERT_NE(flags, std::string::npos);
  EXPECT_EQ(block, base.substr(0, flags) + line + base.substr(flags));

  // The check reads it back with the module's reader, and names the new field when it would not.
  testkit::ScratchDir dir;
  s.ArchiveFile = testkit::Make7z(dir, "a.7z", {{"a.txt", "hello"}});
  auto problem = CheckInstaller(s, Utf8(), fields);
  EXPECT_FALSE(problem) << problem->message;
  WithExtra bad = s;
  bad.Extra = "x\r\nTitle=\"Evil";
  problem = CheckInstaller(bad, Utf8(), fields);
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->subject, "Extra");
  EXPECT_EQ(problem->message,
            "field Extra: it holds a line break followed by Name=\", which the module reads as a new entry");
  // A check without the row refuses the block that has it, naming its key, not a neighbour.
  problem = CompareBlock(s,
                         block.substr(sfxcore::kStartMarker.size(),
                                      block.size() - sfxcore::kStartMarker.size() - sfxcore::kEndMarker.size()),
                         Utf8());
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->subject, "ExtraText");

  // The JSON: written under the row's name and read back to the same record.
  pipeline::PipelineSettings pipeline;
  const std::string json = pipeline::SettingsToJson(s, pipeline, Utf8(), Utf8(), fields);
  EXPECT_NE(json.find("\"Extra\": \"C:\\\\额外\\\\x\""), std::string::npos) << json;
  EXPECT_EQ(pipeline::SettingsToJson(s, pipeline, Utf8(), Utf8()).find("\"Extra\""), std::string::npos);
  WithExtra back;
  pipeline::PipelineSettings backPipeline;
  pipeline::ParseSettingsJson(json, Utf8(), Utf8(), backPipeline, fields, back);
  EXPECT_EQ(static_cast<const InstallerSettings&>(back), static_cast<const InstallerSettings&>(s));
  EXPECT_EQ(back.Extra, s.Extra);
  EXPECT_EQ(backPipeline, pipeline);
  // Without the row the name is unknown, as any misspelt field is.
  EXPECT_THROW(pipeline::ParseSettingsJson(json, Utf8(), Utf8(), backPipeline), pipeline::SettingsError);

  // The help lists it in its place.
  EXPECT_NE(pipeline::SettingsFieldList(fields, 0, 1000).find("HelpMessage, Extra, GuiFlags,"), std::string::npos);
}

TEST(SettingsFields, ARowsDefaultReachesTheHelp) {
  std::vector<SettingsField> fields(std::begin(kSettingsFields), std::end(kSettingsFields));
  EXPECT_EQ(pipeline::LeftOutSentence(fields),
            "A field left out is empty, false or 0, except Display (true), GuiFlags (191), Level (5) and Languages "
            "(all).");
  fields.push_back(
      NumberField("ExtraNumber", static_cast<std::int32_t InstallerSettings::*>(&WithExtra::ExtraNumber)).Initially(7));
  EXPECT_EQ(pipeline::LeftOutSentence(fields),
            "A field left out is empty, false or 0, except Display (true), GuiFlags (191), ExtraNumber (7), Level (5) "
            "and Languages (all).");
  // The help fills it into its lines, every one within 80 columns.
  const std::string filled = pipeline::FillLines(pipeline::LeftOutSentence(fields) + " More words follow here.", 20, 80);
  std::size_t start = 0;
  for (std::size_t nl = filled.find('\n'); nl != std::string::npos; start = nl + 1, nl = filled.find('\n', start)) {
    EXPECT_LE(nl - start, 80u) << filled;
    EXPECT_EQ(filled.compare(start, 20, std::string(20, ' ')), 0) << filled;
  }
  std::string words = std::regex_replace(filled, std::regex("\\s+"), " ");
  EXPECT_EQ(words, " " + pipeline::LeftOutSentence(fields) + " More words follow here. ");
}

// The SETTINGS section of tarvelo-cli(1) as it is in the source tree.
std::string ManualSettings() {
  const std::string page = testkit::ReadFile(TARVELO_SOURCE_DIR "/dist/man/tarvelo-cli.1");
  const std::size_t start = page.find("\n.SH SETTINGS\n");
  EXPECT_NE(start, std::string::npos);
  const std::size_t end = page.find("\n.SH ", start + 1);
  return page.substr(start, end - start) + "\n";
}

// A row's description in the manual page says its kind and its default.
template <class Record>
void ExpectDescribed(const FieldOf<Record>& f, const std::string& item) {
  SCOPED_TRACE(f.name);
  const auto says = [&](const std::string& words) { EXPECT_NE(item.find(words), std::string::npos) << item; };
  switch (f.kind) {
    case FieldKind::Path: says("path"); break;
    case FieldKind::Text: says("text"); break;
    case FieldKind::Flag: says(std::string("true or false") + (f.initial ? " (default true)" : "")); break;
    case FieldKind::Number: says("whole number"); says("default " + std::to_string(f.initial)); break;
    case FieldKind::List: says("array of texts"); break;
    case FieldKind::Shortcuts:
      says("array of up to five objects");
      for (const SlotField& slot : kShortcutFields) {
        // ".B Name" or ".BR Name ," alone on a line, then its kind for those not texts.
        const std::regex named("\n\\.BR? " + std::string(slot.name) + "( ,)?\n([^\n]*)");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(item, m, named)) << slot.name;
        if (slot.kind != FieldKind::Text) ExpectDescribed(slot, m[2].str());
      }
      break;
  }
}

TEST(SettingsFields, TheManualPageListsEveryRowWithItsDefault) {
  const std::string section = ManualSettings();
  const std::size_t firstItem = section.find("\n.TP\n");
  ASSERT_NE(firstItem, std::string::npos);

  // Its first paragraph names the defaults that are not empty, false or 0.
  const std::string leftOut = section.substr(0, firstItem);
  std::vector<std::pair<std::string, std::string>> named;
  const std::regex pair("\n\\.B (\\w+)\n\\((\\w+)\\)");
  for (auto it = std::sregex_iterator(leftOut.begin(), leftOut.end(), pair); it != std::sregex_iterator(); ++it)
    named.emplace_back((*it)[1], (*it)[2]);
  EXPECT_EQ(named, pipeline::NonEmptyDefaults(kSettingsFields)) << leftOut;

  // Then an item per row, in the table's order.
  std::size_t at = firstItem;
  for (const SettingsField& f : kSettingsFields) {
    const std::string head = "\n.TP\n.B " + std::string(f.name) + "\n";
    const std::size_t item = section.find(head);
    ASSERT_NE(item, std::string::npos) << f.name << " has no item in tarvelo-cli.1";
    EXPECT_GE(item, at) << f.name << " is out of the table's order";
    at = item;
    const std::size_t body = item + head.size();
    ExpectDescribed(f, section.substr(body, section.find("\n.TP\n", body) - body));
  }
  // Any other item is a field of the build steps that the settings file holds too.
  const std::string json = pipeline::SettingsToJson({}, {}, Utf8(), Utf8());
  const std::regex item("\n\\.TP\n\\.B (\\w+)\n");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), item); it != std::sregex_iterator(); ++it)
    EXPECT_NE(json.find("\"" + (*it)[1].str() + "\":"), std::string::npos) << (*it)[1] << " is no field";
}

// The settings every pairing case is measured against.
InstallerSettings Paired() {
  InstallerSettings s;
  s.Display = true;
  s.Title = "T";
  s.RunPrograms = {"a.exe", "b.exe"};
  s.GuiFlags = 5;
  s.Shortcuts[0] = {0, false, "s.exe", "", "", "", "S", ""};
  return s;
}

// The block's text between the markers, one entry a line.
std::string Block(const std::vector<std::string>& lines) {
  std::string text = "\r\n";
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

TEST(SettingsFields, TheCheckPairsEntriesByKey) {
  const std::string mode = R"(GUIMode="1")", a = R"(RunProgram="a.exe")", b = R"(RunProgram="b.exe")",
                    title = R"(Title="T")", flags = R"(GUIFlags="5")",
                    shortcut = R"(Shortcut="Du,{s.exe},{},{},{},{S},{},{}")";
  const struct {
    const char* what;
    std::vector<std::string> lines;
    const char* field;  // nullptr: read as planned
    const char* says;
  } cases[] = {
      {"as written", {mode, a, b, title, flags, shortcut}, nullptr, ""},
      {"keys in another order", {shortcut, flags, a, title, mode, b}, nullptr, ""},
      {"one key's entries swapped",
       {mode, b, a, title, flags, shortcut},
       "RunPrograms[0]",
       "field RunPrograms[0]: the module would read it differently"},
      {"a key missing",
       {mode, a, b, title, shortcut},
       "GuiFlags",
       "field GuiFlags: the module would not find its GUIFlags entry"},
      {"the last entry of a key missing",
       {mode, a, title, flags, shortcut},
       "RunPrograms[1]",
       "field RunPrograms[1]: the module would not find its RunProgram entry"},
      {"the shortcut missing",
       {mode, a, b, title, flags},
       "Shortcuts[0]",
       "field Shortcuts[0]: the module would not find its Shortcut entry"},
      {"a key the settings leave out",
       {mode, R"(SelfDelete="1")", a, b, title, flags, shortcut},
       "SelfDelete",
       "field SelfDelete: the module would read an entry SelfDelete the settings do not hold"},
      {"a key twice",
       {mode, a, b, title, flags, shortcut, R"(Title="U")"},
       "Title",
       "field Title: the module would read an entry Title the settings do not hold"},
      {"a key no field has",
       {mode, a, b, title, flags, shortcut, R"(Colour="red")"},
       "Colour",
       "field Colour: the module would read an entry Colour the settings do not hold"},
      {"a shortcut's text differs",
       {mode, a, b, title, flags, R"(Shortcut="Du,{s.exe},{},{},{},{R},{},{}")"},
       "Shortcuts[0].Name",
       "field Shortcuts[0].Name: the module would read it differently"},
  };
  const InstallerSettings s = Paired();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto problem = CompareBlock(s, Block(c.lines), Utf8());
    if (!c.field) {
      EXPECT_FALSE(problem) << problem->message;
      continue;
    }
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, InstallerProblem::Kind::ValueMisread);
    EXPECT_EQ(problem->subject, c.field);
    EXPECT_EQ(problem->message, c.says);
  }
  // The builder's own block is the first case.
  EXPECT_EQ(BuildConfigBlock(s, Utf8()),
            std::string(sfxcore::kStartMarker) + Block(cases[0].lines) + std::string(sfxcore::kEndMarker));
}

}  // namespace
}  // namespace tarvelo
