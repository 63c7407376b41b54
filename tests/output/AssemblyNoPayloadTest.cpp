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
  std::vector<BuildEvent> events;
  InstallerSettings s;
  s.ArchiveFile = archive;
  s.SfxFile = output;
  EXPECT_THROW(AssembleInstaller(s, [&](const BuildStatus& status) { events.push_back(status.event); }, [] { FAIL(); }),
               PayloadMissing);
  EXPECT_EQ(events, std::vector<BuildEvent>{BuildEvent::AssemblyStarted});
  EXPECT_EQ(testkit::ReadFile(output), "");
}

}  // namespace
}  // namespace tarvelo
