// The language step: the list --languages and the window give, and the
// module with the chosen languages' texts as the resource the module reads
// (RCDATA 1), the rest of the program as it was and the installer still
// module + block + archive.
#include <gtest/gtest.h>

#include "Carried.h"
#include "CarriedPack.h"
#include "SfxCore.h"
#include "TestKit.h"
#include "config/CodePage.h"
#include "config/ConfigBlock.h"
#include "output/Assembly.h"
#include "output/LanguageStep.h"
#include "rsrc/PeLayout.h"
#include "rsrc/ResourceTree.h"

namespace tarvelo {
namespace {

using sfxwords::Bit;
using sfxwords::Language;
using testkit::ReadFile;

TEST(LanguageStep, TheListNamesLanguagesByTagAndEnglishIsAlwaysIn) {
  const sfxwords::LanguageSet english = Bit(Language::English);
  const struct {
    const char* list;
    sfxwords::LanguageSet want;
  } cases[] = {
      {"", sfxwords::kAllLanguages},
      {"all", sfxwords::kAllLanguages},
      {"en", english},
      {"de", english | Bit(Language::German)},
      {" de , FR,zh-hant ", english | Bit(Language::German) | Bit(Language::French) | Bit(Language::ChineseTraditional)},
      {"zh-Hans,pt-BR", english | Bit(Language::Chinese) | Bit(Language::Portuguese)},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLanguages(c.list), c.want) << '"' << c.list << '"';
  for (const char* bad : {"xx", "de,", "de,,fr", "pt", "zh-TW", "all,de"}) {
    try {
      ParseLanguages(bad);
      ADD_FAILURE() << bad << " was taken";
    } catch (const LanguagesError& e) {
      // The message says what is known, so the user can mend the list.
      EXPECT_NE(std::string(e.what()).find("zh-Hant, ja, ko, de, fr, es, pt-BR, ru, it, pl, tr, nl"), std::string::npos)
          << e.what();
    }
  }
}

// The module's resources as id paths ("10/1/0") with their bytes.
std::map<std::string, std::string> Resources(const std::string& program) {
  const rsrc::PeLayout layout = rsrc::ParseHeaders(program, program.size());
  const rsrc::ResDirectory root = rsrc::ReadResources(layout, std::string_view(program).substr(0, layout.imageEnd));
  std::map<std::string, std::string> found;
  for (const auto& type : root.entries)
    for (const auto& name : type.directory->entries)
      for (const auto& lang : name.directory->entries)
        found[std::to_string(type.name.id) + "/" + std::to_string(name.name.id) + "/" + std::to_string(lang.name.id)] =
            lang.leaf->bytes;
  return found;
}

TEST(LanguageStep, TheModuleGetsTheChosenLanguagesAndKeepsEverythingElse) {
  const std::string module = ReadFile(testkit::BinPath("tarvelo-sfx.exe"));
  const std::map<std::string, std::string> own = Resources(module);
  ASSERT_EQ(own.count("10/1/0"), 0u);
  // The built-in language alone needs nothing added: the module's own bytes.
  EXPECT_EQ(ModuleWithLanguages(module, Bit(Language::English)), module);

  const sfxwords::LanguageSet chosen = Bit(Language::English) | Bit(Language::German) | Bit(Language::Japanese);
  const std::string withTwo = ModuleWithLanguages(module, chosen);
  std::map<std::string, std::string> resources = Resources(withTwo);
  ASSERT_EQ(resources.count("10/1/0"), 1u);
  EXPECT_EQ(sfxwords::carried::LanguagesIn(resources["10/1/0"]), Bit(Language::German) | Bit(Language::Japanese));
  resources.erase("10/1/0");
  EXPECT_EQ(resources, own);

  // Each language costs about a kilobyte, all of them together about twelve.
  const std::string withAll = ModuleWithLanguages(module, sfxwords::kAllLanguages);
  EXPECT_EQ(sfxwords::carried::LanguagesIn(Resources(withAll)["10/1/0"]),
            sfxwords::kAllLanguages & ~sfxwords::kBuiltIn);
  std::cout << "the module with all fourteen languages: " << withAll.size() << " bytes, " << module.size()
            << " bare\n";
  // Adding again replaces: a module that already carries texts takes the new set.
  EXPECT_EQ(Resources(ModuleWithLanguages(withAll, chosen)), Resources(withTwo));

  EXPECT_THROW(ModuleWithLanguages("MZ not a program", chosen), LanguagesError);
}

// The module finds its block and archive right behind its image, as before.
TEST(LanguageStep, TheInstallerIsStillModuleBlockAndArchive) {
  testkit::ScratchDir dir;
  SetAnsiCodePage(CodePage::Utf8());
  InstallerSettings s;
  s.ArchiveFile = testkit::Make7z(dir, "a.7z", {{"a.txt", "hello"}});
  s.SfxFile = (dir.path() / "setup.exe").string();
  s.Languages = "ko,ru";
  AssembleInstaller(s, [](const BuildStatus&) {}, [] {});
  const std::string installer = ReadFile(s.SfxFile);
  const std::string module = ModuleWithLanguages(ReadFile(testkit::BinPath("tarvelo-sfx.exe")), ParseLanguages("ko,ru"));
  EXPECT_EQ(installer, module + BuildConfigBlock(s) + ReadFile(s.ArchiveFile));
  const rsrc::PeLayout layout = rsrc::ParseHeaders(installer, installer.size());
  EXPECT_EQ(layout.imageEnd, module.size());
}

}  // namespace
}  // namespace tarvelo
