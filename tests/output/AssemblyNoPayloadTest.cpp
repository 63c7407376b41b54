#include <gtest/gtest.h>

#include "TestKit.h"
#include "config/CodePage.h"
#include "output/Assembly.h"
#include "payloads/PayloadResource.h"

namespace tarvelo {
namespace {

TEST(AssemblyWithoutModule, OutputIsLeftEmpty) {
  SetAnsiCodePage(CodePage::Utf8());
  testkit::ScratchDir dir;
  std::string archive = dir / "a.7z";
  testkit::WriteFile(archive, "7z");
  std::string output = dir / "out.exe";
  testkit::WriteFile(output, "an earlier installer");
  std::vector<std::string> texts;
  InstallerSettings s;
  s.ArchiveFile = archive;
  s.SfxFile = output;
  EXPECT_THROW(AssembleInstaller(s, [&](const AnsiText& t) { texts.push_back(t); }, [] { FAIL(); }),
               PayloadMissing);
  EXPECT_EQ(texts, std::vector<std::string>{"开始转换"});
  EXPECT_EQ(testkit::ReadFile(output), "");
}

}  // namespace
}  // namespace tarvelo
