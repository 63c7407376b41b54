// Real archives made by 7zz in the run, extracted by tarvelo-unsfx and by
// 7zz x, compared by bytes and modification times.
#include <gtest/gtest.h>

#include <ostream>

#include "SfxCore.h"
#include "SfxTestKit.h"

using namespace sfxtest;

namespace {

// One source tree for every case; 7zz is the slow part, not the tree.
class SourceTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    MakeTree(dir_->path() / "src");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path Src() { return dir_->path() / "src"; }

  // 7zz a with `switches` of the whole tree into `archive`.
  static void Pack(const std::string& switches, const fs::path& archive) {
    std::string out;
    ASSERT_EQ(sfxtest::Run("cd " + Quote(Src().string()) + " && 7zz a -bd " + switches + " " + Quote(archive.string()) + " .",
                  &out),
              0)
        << out;
  }

  // Extracts with both tools and compares.
  static void ExpectSameAs7zz(const fs::path& input, const fs::path& archive, const TempDir& tmp) {
    std::string out;
    ASSERT_EQ(Unsfx(Quote(input.string()) + " -o " + Quote((tmp / "ours").string()), &out), 0) << out;
    ASSERT_EQ(sfxtest::Run("7zz x -bd -y " + Quote(archive.string()) + " -o" + Quote((tmp / "ref").string()), &out), 0) << out;
    EXPECT_EQ(CompareTrees(tmp / "ours", tmp / "ref"), "");
  }

  static TempDir* dir_;
};
TempDir* SourceTree::dir_ = nullptr;

struct MethodCase {
  const char* name;
  const char* switches;
  const char* methodShown;  // what 7zz l must report, so the case tests what it says
};

void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

class Methods : public SourceTree, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(Methods, ExtractsLike7zz) {
  TempDir tmp;
  fs::path archive = tmp / "a.7z";
  Pack(GetParam().switches, archive);
  std::string listing;
  sfxtest::Run("7zz l -slt " + Quote(archive.string()), &listing);
  ASSERT_NE(listing.find(GetParam().methodShown), std::string::npos) << listing;
  ExpectSameAs7zz(archive, archive, tmp);
  // One thread takes the sequential road through the same code.
  std::string out;
  ASSERT_EQ(Unsfx(Quote(archive.string()) + " -j1 -o " + Quote((tmp / "one").string()), &out), 0) << out;
  EXPECT_EQ(CompareTrees(tmp / "one", tmp / "ref"), "");
}

const MethodCase kMethods[] = {
    {"Default", "", "LZMA2"},
    {"Fastest", "-mx1", "LZMA2"},
    {"UltraBcj2", "-mx9", "BCJ2"},
    {"NonSolid", "-ms=off", "LZMA2"},
    {"TwoFilesPerFolder", "-ms=2f -mf=off", "LZMA2"},
    {"Copy", "-m0=Copy", "Copy"},
    {"Delta4", "-mf=Delta:4", "Delta:4"},
    {"X86", "-mf=BCJ", "BCJ"},
    {"Arm64", "-mf=ARM64", "ARM64"},
    {"Lzma", "-m0=LZMA", "LZMA:"},
    {"LzmaBcj2", "-m0=LZMA -mf=BCJ2", "BCJ2"},
    {"PlainHeader", "-mhc=off", "LZMA2"},
    {"Lzma2SmallChunks", "-m0=LZMA2:d=64k:c=64k -mmt=2", "LZMA2"},
};
INSTANTIATE_TEST_SUITE_P(SevenZip, Methods, ::testing::ValuesIn(kMethods),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SourceTree, InstallerWithBlockAndModuleWithArchiveAlone) {
  TempDir tmp;
  fs::path archive = tmp / "a.7z";
  Pack("-mx5", archive);
  std::string bytes = ReadFile(archive);
  WriteFile(tmp / "setup.exe", Installer("Title=\"演示\"\r\nGUIMode=\"1\"\r\n", bytes));
  ExpectSameAs7zz(tmp / "setup.exe", archive, tmp);
  // Module followed directly by the archive: the same content, default settings.
  TempDir tmp2;
  WriteFile(tmp2 / "plain.exe", Installer("", bytes));
  ExpectSameAs7zz(tmp2 / "plain.exe", archive, tmp2);
  std::string out;
  EXPECT_EQ(Unsfx(Quote((tmp2 / "plain.exe").string()) + " --print-config", &out), 0);
  EXPECT_EQ(out, "");
}

TEST_F(SourceTree, ListsNamesAndSizes) {
  TempDir tmp;
  Pack("", tmp / "a.7z");
  std::string out;
  ASSERT_EQ(Unsfx(Quote((tmp / "a.7z").string()) + " --list", &out), 0) << out;
  EXPECT_NE(out.find("  text.txt\n"), std::string::npos) << out;
  EXPECT_NE(out.find("                   0  empty.txt\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  empty folder/\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  中文目录/Ünïcødé файл.txt\n"), std::string::npos) << out;
}

TEST_F(SourceTree, OverwritesExistingFilesIncludingReadOnlyOnes) {
  TempDir tmp;
  fs::path archive = tmp / "a.7z";
  Pack("-mx1", archive);
  WriteFile(tmp / "ours" / "text.txt", "old content that is longer than nothing");
  fs::permissions(tmp / "ours" / "text.txt", fs::perms::owner_read);
  ExpectSameAs7zz(archive, archive, tmp);
}

}  // namespace
