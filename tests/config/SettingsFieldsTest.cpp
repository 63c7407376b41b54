// The table of fields: a row added to a copy of it reaches the block, the
// check and the JSON alike; and the check pairs the block's entries by key.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TestKit.h"
#include "cli/SettingsJson.h"
#include "config/ConfigBlock.h"
#include "config/SettingsFields.h"
#include "output/InstallerCheck.h"

namespace tarvelo {
namespace {

const CodePage& Utf8() { return CodePage::Utf8(); }

// A record with one member more, as the next field would come.
struct WithExtra : InstallerSettings {
  AnsiText Extra;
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
  cli::PipelineSettings pipeline;
  const std::string json = cli::SettingsToJson(s, pipeline, Utf8(), Utf8(), fields);
  EXPECT_NE(json.find("\"Extra\": \"C:\\\\额外\\\\x\""), std::string::npos) << json;
  EXPECT_EQ(cli::SettingsToJson(s, pipeline, Utf8(), Utf8()).find("\"Extra\""), std::string::npos);
  WithExtra back;
  cli::PipelineSettings backPipeline;
  cli::ParseSettingsJson(json, Utf8(), Utf8(), backPipeline, fields, back);
  EXPECT_EQ(static_cast<const InstallerSettings&>(back), static_cast<const InstallerSettings&>(s));
  EXPECT_EQ(back.Extra, s.Extra);
  EXPECT_EQ(backPipeline, pipeline);
  // Without the row the name is unknown, as any misspelt field is.
  EXPECT_THROW(cli::ParseSettingsJson(json, Utf8(), Utf8(), backPipeline), cli::SettingsError);

  // The help lists it in its place.
  EXPECT_NE(cli::SettingsFieldList(fields, 0, 1000).find("HelpMessage, Extra, GuiFlags,"), std::string::npos);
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
