// The editor's tree logic and argument reading, where a program run cannot
// set the case up: groups that share icons, paths that hold commas.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rsrc/ResourceEditor.h"

namespace {

using namespace tarvelo::rsrc;

std::string Group(const std::vector<std::uint16_t>& ids) {
  std::string g = {0, 0, 1, 0, static_cast<char>(ids.size()), 0};
  for (std::uint16_t id : ids) {
    std::string e(14, '\0');
    e[0] = e[1] = 16;
    e[12] = static_cast<char>(id & 0xff);
    e[13] = static_cast<char>(id >> 8);
    g += e;
  }
  return g;
}

void AddLeaf(ResDirectory& root, std::uint16_t type, std::uint16_t name, std::uint16_t lang, std::string bytes) {
  ResEntry& e = root.SubDirectory(ResName::Id(type)).SubDirectory(ResName::Id(name)).Insert(ResName::Id(lang));
  e.leaf = std::make_unique<ResLeaf>();
  e.leaf->bytes = std::move(bytes);
}

std::set<std::uint16_t> IconIds(ResDirectory& root) {
  std::set<std::uint16_t> ids;
  for (const ResEntry& e : root.SubDirectory(ResName::Id(kTypeIcon)).entries) ids.insert(e.name.id);
  return ids;
}

TEST(IconGroupEdit, OldIconsGoUnlessAnotherGroupStillListsThem) {
  ResDirectory root;
  AddLeaf(root, kTypeGroupIcon, 101, 0, Group({1, 2}));
  AddLeaf(root, kTypeGroupIcon, 102, 0, Group({2, 3}));
  for (std::uint16_t id : {1, 2, 3}) AddLeaf(root, kTypeIcon, id, 0, "old" + std::to_string(id));
  IconImage img;
  img.data = "new";
  SetIconGroup(root, ResName::Id(101), 0, {img, img, img});

  // 1 was only 101's; 2 is still 102's; the new ones take the free ids.
  EXPECT_EQ(IconIds(root), (std::set<std::uint16_t>{1, 2, 3, 4, 5}));
  ResDirectory& icons = root.SubDirectory(ResName::Id(kTypeIcon));
  EXPECT_EQ(icons.Find(ResName::Id(2))->directory->entries[0].leaf->bytes, "old2");
  EXPECT_EQ(icons.Find(ResName::Id(1))->directory->entries[0].leaf->bytes, "new");
  const std::string& group =
      root.SubDirectory(ResName::Id(kTypeGroupIcon)).SubDirectory(ResName::Id(101)).entries[0].leaf->bytes;
  EXPECT_EQ(IconGroupIds(group), (std::vector<std::uint16_t>{1, 4, 5}));
}

// A program may carry no version resource, one, or several (languages,
// names): afterwards it carries exactly the new one.
TEST(VersionEdit, EveryOldVersionGoesAndTheNewOneStaysAlone) {
  const std::vector<std::vector<std::pair<std::uint16_t, std::uint16_t>>> olds = {{}, {{1, 2052}}, {{1, 1033}, {1, 2052}, {7, 0}}};
  const std::string data = BuildVersionInfo(VersionInfo{});
  for (const auto& old : olds) {
    SCOPED_TRACE(old.size());
    ResDirectory root;
    AddLeaf(root, kTypeIcon, 1, 0, "icon");
    for (const auto& [name, lang] : old) AddLeaf(root, kTypeVersion, name, lang, "old");
    AddLeaf(root, 24, 1, 0, "manifest");
    SetVersionResource(root, ResName::Id(1), 0, data);
    ASSERT_EQ(root.entries.size(), 3u);
    EXPECT_EQ(root.entries[1].name, ResName::Id(kTypeVersion));  // in its place among the types
    const ResDirectory& versions = *root.entries[1].directory;
    ASSERT_EQ(versions.entries.size(), 1u);
    ASSERT_EQ(versions.entries[0].directory->entries.size(), 1u);
    EXPECT_EQ(versions.entries[0].directory->entries[0].name, ResName::Id(0));
    EXPECT_EQ(versions.entries[0].directory->entries[0].leaf->bytes, data);
    EXPECT_EQ(root.entries[2].directory->entries[0].directory->entries[0].leaf->bytes, "manifest");
  }
}

TEST(VersionEdit, BlockLayoutAndWhatTheCheckRefuses) {
  VersionInfo info;
  info.fileVersion[0] = 1;
  info.fileVersion[3] = 9;
  info.strings = {{"ProductName", "Démo"}, {"FileVersion", "1.0.0.9"}};
  const std::string data = BuildVersionInfo(info);
  EXPECT_NO_THROW(CheckVersionInfo(data));
  // Length first, the fixed part's signature after the 16-character key, 4-byte aligned.
  EXPECT_EQ(static_cast<unsigned char>(data[0]) | static_cast<unsigned char>(data[1]) << 8, data.size());
  EXPECT_EQ(data.substr(40, 4), std::string("\xBD\x04\xEF\xFE"));
  EXPECT_EQ(data.substr(48, 4), std::string("\x00\x00\x01\x00", 4));  // 1 in the high word
  EXPECT_NE(data.find(std::string("D\0\xE9\0m\0o\0\0\0", 10)), std::string::npos);

  std::string shorter = data.substr(0, data.size() - 2), wrongKey = data, wrongSignature = data;
  wrongKey[6] = 'X';
  wrongSignature[40] = 0;
  for (const std::string& bad : {std::string(), shorter, wrongKey, wrongSignature, std::string("\x10\x00", 2)})
    EXPECT_THROW(CheckVersionInfo(bad), FormatError);
  info.strings = {{"ProductName", "\xFF"}};
  EXPECT_THROW(BuildVersionInfo(info), FormatError);
}

TEST(IconGroupEdit, TreeSurvivesALayoutRoundTripWithNamesFirst) {
  ResDirectory root;
  AddLeaf(root, 16, 1, 2052, "version");
  ResEntry& named = root.SubDirectory(ResName::Id(511)).Insert(ResName{true, 0, u"MODULE"});
  named.directory = std::make_unique<ResDirectory>();
  ResEntry& leaf = named.directory->Insert(ResName::Id(0));
  leaf.leaf = std::make_unique<ResLeaf>();
  leaf.leaf->bytes = "payload";
  leaf.leaf->codePage = 1252;
  root.SubDirectory(ResName::Id(511)).Insert(ResName::Id(7)).directory = std::make_unique<ResDirectory>();
  std::string bytes = SerializeTree(root, 0x3000);

  // A one-section image around it, read back through the PE reader.
  PeLayout layout;
  Section s;
  s.virtualAddress = 0x3000;
  s.virtualSize = static_cast<std::uint32_t>(bytes.size());
  s.sizeOfRawData = static_cast<std::uint32_t>(bytes.size());
  s.pointerToRawData = 0x400;
  layout.sections = {s};
  layout.dataDirectoryOffset = 0x100;
  layout.imageEnd = 0x400 + bytes.size();
  std::string image(0x400, '\0');
  image[0x100 + 16] = 0;
  image[0x100 + 17] = 0x30;
  image[0x100 + 20] = static_cast<char>(bytes.size() & 0xff);
  image += bytes;
  ResDirectory back = ReadResources(layout, image);
  ResDirectory& type511 = back.SubDirectory(ResName::Id(511));
  ASSERT_EQ(type511.entries.size(), 2u);
  EXPECT_TRUE(type511.entries[0].name.isString);
  EXPECT_EQ(type511.entries[0].name.text, u"MODULE");
  EXPECT_EQ(type511.entries[0].directory->entries[0].leaf->bytes, "payload");
  EXPECT_EQ(type511.entries[0].directory->entries[0].leaf->codePage, 1252u);
  EXPECT_EQ(back.SubDirectory(ResName::Id(16)).SubDirectory(ResName::Id(1)).entries[0].leaf->bytes, "version");
  EXPECT_EQ(SerializeTree(back, 0x3000), bytes);
}

std::set<std::string> gFiles, gFolders;
bool FakeFile(const std::string& p) { return gFiles.count(p) > 0; }
bool FakeFolder(const std::string& p) { return gFolders.count(p) > 0; }

TEST(EditorArguments, CommasInPathsAreResolvedByWhatExists) {
  gFiles = {"/d/a,b.exe", "/d/i,c.ico"};
  gFolders = {"/d"};
  AddOverwrite r = ParseArguments({"-addoverwrite", "/d/a,b.exe,/d/a,b.exe,/d/i,c.ico,IconGroup,101,0"}, FakeFile, FakeFolder);
  EXPECT_EQ(r.in, "/d/a,b.exe");
  EXPECT_EQ(r.out, "/d/a,b.exe");
  EXPECT_EQ(r.res, "/d/i,c.ico");
  EXPECT_FALSE(r.name.isString);
  EXPECT_EQ(r.name.id, 101);
  EXPECT_EQ(r.language, 0);

  // Two readings fit: the one that writes IN back wins.
  gFiles = {"/d/a", "/d/a,b", "/d/b,/d/a", "/d/i.ico"};
  r = ParseArguments({"-ADDOVERWRITE", "/d/a,b,/d/a,b,/d/i.ico,ICONGROUP,101,1033"}, FakeFile, FakeFolder);
  EXPECT_EQ(r.in, "/d/a,b");
  EXPECT_EQ(r.out, "/d/a,b");
  EXPECT_EQ(r.language, 1033);

  gFiles = {"/d/x", "/d/x,y", "/d/y,z", "/d/z"};
  EXPECT_THROW(ParseArguments({"-addoverwrite", "/d/x,y,/d/y,z,IconGroup,101,0"}, FakeFile, FakeFolder), UsageError);
}

TEST(EditorArguments, NamesAndRefusals) {
  gFiles = {"in", "i.ico"};
  gFolders = {"."};
  AddOverwrite r = ParseArguments({"-addoverwrite", "in,out,i.ico,IconGroup,mainicon,0"}, FakeFile, FakeFolder);
  EXPECT_TRUE(r.name.isString);
  EXPECT_EQ(r.name.text, u"MAINICON");
  EXPECT_THROW(ParseArguments({}, FakeFile, FakeFolder), UsageError);
  EXPECT_THROW(ParseArguments({"-addoverwrite"}, FakeFile, FakeFolder), UsageError);
  EXPECT_THROW(ParseArguments({"-addoverwrite", "in,out,i.ico,IconGroup,101"}, FakeFile, FakeFolder), UsageError);
  EXPECT_THROW(ParseArguments({"-addoverwrite", "in,out,i.ico,IconGroup,101,70000"}, FakeFile, FakeFolder), UsageError);
  EXPECT_THROW(ParseArguments({"-addoverwrite", "in,,i.ico,IconGroup,101,0"}, FakeFile, FakeFolder), UsageError);
}

}  // namespace
