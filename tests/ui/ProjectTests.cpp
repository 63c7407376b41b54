// The window's project file: the JSON tarvelo-cli --settings reads, opened,
// saved and built by both faces to the same bytes; a folder packed by the
// window as --from-dir packs it.
#include "pipeline/Pipeline.h"
#include "pipeline/Preflight.h"
// the tests
#include <nlohmann/json.hpp>

#include <QMessageBox>
#include <cstdlib>
#include <filesystem>

#include "TestKit.h"
#include "UiTestSupport.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testkit::Quote;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// SOURCE_DATE_EPOCH for the test's length.
class FixedEpoch {
 public:
  FixedEpoch() { setenv("SOURCE_DATE_EPOCH", "1700000000", 1); }
  ~FixedEpoch() { unsetenv("SOURCE_DATE_EPOCH"); }
};

TEST_F(WindowTest, AProjectReopensAsItWasSavedWithItsUnknownKeys) {
  testkit::ScratchDir dir;
  const std::string first = dir / "app.tarvelo.json";
  testkit::WriteFile(first, R"({
  "Title": "安装 App",
  "SfxFile": "/tmp/app-setup.exe",
  "RunPrograms": ["setup.exe /quiet", "readme.txt"],
  "GuiFlags": 9,
  "Shortcuts": [{"DestDirType": 2, "Name": "App", "SrcFile": "%T\\app.exe"}],
  "ProductVersion": "1.2.3",
  "Level": 7,
  "Languages": "en,ja",
  "Comment": "kept by every save",
  "FutureOption": {"nested": [1, 2, 3]}
})");
  ASSERT_TRUE(Main()->OpenProject(Q(first)));
  EXPECT_EQ(Main()->titleEdit->text(), QStringLiteral("安装 App"));
  EXPECT_EQ(Main()->runProgramsMemo->lines(), (QStringList{QStringLiteral("setup.exe /quiet"), QStringLiteral("readme.txt")}));
  EXPECT_TRUE(Main()->percentRightCheck->isChecked());
  EXPECT_TRUE(Main()->visualStylesCheck->isChecked());
  EXPECT_FALSE(Main()->pathDialogCheck->isChecked());
  EXPECT_EQ(Main()->shortcuts[0].name->text(), QStringLiteral("App"));
  EXPECT_EQ(Main()->findChild<QLineEdit*>(QStringLiteral("versionProductVersion"))->text(), QStringLiteral("1.2.3"));
  // The title: the project's name, no mark until a value changes.
  EXPECT_EQ(Main()->windowTitle(), QStringLiteral("app.tarvelo.json[*] - Tarvelo"));
  EXPECT_FALSE(Main()->isWindowModified());
  Main()->finishMessageEdit->setText(QStringLiteral("完成"));
  EXPECT_TRUE(Main()->isWindowModified());

  const std::string second = dir / "copy.json";
  ASSERT_TRUE(Main()->SaveProject(Q(second)));
  EXPECT_FALSE(Main()->isWindowModified());
  EXPECT_EQ(Main()->windowTitle(), QStringLiteral("copy.json[*] - Tarvelo"));
  const json saved = json::parse(testkit::ReadFile(second));
  EXPECT_EQ(saved["Comment"], "kept by every save");
  EXPECT_EQ(saved["FutureOption"], json::parse(R"({"nested": [1, 2, 3]})"));
  EXPECT_EQ(saved["Level"], 7);
  EXPECT_EQ(saved["ProductVersion"], "1.2.3");
  EXPECT_EQ(saved["FinishMessage"], "完成");
  EXPECT_EQ(saved["Languages"], "en,ja");
  // Nothing else beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

  // Reopened in a fresh window: the same controls, saved to the same bytes.
  tarvelo::ui::DestroyWindows();
  tarvelo::ui::CreateWindows();
  Main()->show();
  ASSERT_TRUE(Main()->OpenProject(Q(second)));
  EXPECT_EQ(Main()->finishMessageEdit->text(), QStringLiteral("完成"));
  EXPECT_EQ(Main()->languagesEdit->currentText(), QStringLiteral("en,ja"));
  const std::string third = dir / "again.json";
  ASSERT_TRUE(Main()->SaveProject(Q(third)));
  EXPECT_EQ(testkit::ReadFile(third), testkit::ReadFile(second));
  // The recent list: the latest first, each once.
  const QStringList recent = MainWindow::RecentProjects();
  ASSERT_GE(recent.size(), 3);
  EXPECT_EQ(recent.mid(0, 3), (QStringList{Q(third), Q(second), Q(first)}));
  EXPECT_EQ(Main()->recentProjectsList->count(), recent.size());
}

TEST_F(WindowTest, AProjectThatCannotBeReadChangesNothing) {
  testkit::ScratchDir dir;
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"no JSON", "{\"Title\": ", "not valid JSON"},
      {"not an object", "[1]", "expected a JSON object"},
      {"a wrong type", R"({"Display": "yes"})", "field Display"},
      {"a key twice", R"({"Title": "a", "Title": "b"})", "given twice"},
      {"a key twice beside an unknown one", R"({"Future": 1, "Title": "a", "Title": "b"})", "given twice"},
  };
  Main()->titleEdit->setText(QStringLiteral("unchanged"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "bad.json";
    testkit::WriteFile(path, c.text);
    QString said;
    ModalDriver box([&](QWidget* w) {
      said = qobject_cast<QMessageBox*>(w)->text();
      QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_FALSE(Main()->OpenProject(Q(path)));
    EXPECT_TRUE(said.contains(QLatin1String(c.says))) << said.toStdString();
    EXPECT_EQ(Main()->titleEdit->text(), QStringLiteral("unchanged"));
    EXPECT_TRUE(Main()->ProjectPath().isEmpty());
  }
}

// The window's project, built by the window and by tarvelo-cli --settings:
// the same installer, byte for byte.
TEST_F(WindowTest, AProjectSavedByTheWindowBuildsTheSameInstallerWithTheCli) {
  testkit::ScratchDir dir;
  FixedEpoch epoch;
  const std::string archive = testkit::Make7z(dir, "app.7z", {{"a.txt", "hello"}});
  Main()->archiveEdit->setText(Q(archive));
  Main()->installerEdit->setText(Q(dir / "window.exe"));
  Main()->titleEdit->setText(QStringLiteral("安装 App"));
  Main()->selfDeleteCheck->setChecked(true);
  Main()->shortcuts[1].name->setText(QStringLiteral("App"));
  Main()->findChild<QLineEdit*>(QStringLiteral("versionProductVersion"))->setText(QStringLiteral("1.2.3"));
  Main()->findChild<QLineEdit*>(QStringLiteral("versionProductName"))->setText(QStringLiteral("App"));
  Main()->languagesEdit->setEditText(QStringLiteral("ko,de"));
  ASSERT_TRUE(Main()->SaveProject(Q(dir / "app.json")));
  ASSERT_EQ(WindowRefusal(), QString());
  const std::string window = testkit::ReadFile(dir / "window.exe");
  ASSERT_FALSE(window.empty());

  const testkit::builder::CliResult r =
      testkit::builder::Cli(dir, "-q --settings app.json --output cli.exe", testkit::builder::RunAs::Us,
                            "SOURCE_DATE_EPOCH=1700000000");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(testkit::ReadFile(dir / "cli.exe") == window);
}

// A folder in the archive field: packed as --from-dir packs it.
TEST_F(WindowTest, AFolderPackedByTheWindowEqualsTheCliFromDir) {
  testkit::ScratchDir dir;
  FixedEpoch epoch;
  const fs::path app = dir.path() / "app";
  fs::create_directories(app / "docs");
  testkit::WriteFile((app / "app.exe").string(), "program");
  testkit::WriteFile((app / "docs/readme.txt").string(), "read me");
  fs::create_symlink("app.exe", app / "link.exe");

  // Chosen on the project page, or dropped: the proposed installer is the
  // folder's path with ".exe".
  ModalDriver chooser([&](QWidget* w) { TypeAndAccept(w, Q(app.string())); },
                      [](QWidget* w) { return w->objectName() == QStringLiteral("FolderDialog"); });
  Main()->chooseFolderButton->click();
  EXPECT_TRUE(chooser.handled());
  EXPECT_EQ(Main()->archiveEdit->text(), Q(app.string()));
  EXPECT_EQ(Main()->installerEdit->text(), Q((app.string() + ".exe")));
  Main()->DropArchive({Q((app / "").string())});
  EXPECT_EQ(Main()->installerEdit->text(), Q((app.string() + ".exe")));
  Main()->installerEdit->setText(Q(dir / "window.exe"));
  ASSERT_EQ(WindowRefusal(), QString());
  const std::string window = testkit::ReadFile(dir / "window.exe");
  ASSERT_FALSE(window.empty());
  // The project names the folder as FromDir.
  ASSERT_TRUE(Main()->SaveProject(Q(dir / "app.json")));
  const json saved = json::parse(testkit::ReadFile(dir / "app.json"));
  EXPECT_EQ(saved["FromDir"], (app / "").string());
  EXPECT_EQ(saved["ArchiveFile"], "");

  const testkit::builder::CliResult r =
      testkit::builder::Cli(dir, "-q --settings app.json --output cli.exe", testkit::builder::RunAs::Us,
                            "SOURCE_DATE_EPOCH=1700000000");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(testkit::ReadFile(dir / "cli.exe") == window);
  // And --from-dir on the command line, with the window's settings otherwise.
  const testkit::builder::CliResult d =
      testkit::builder::Cli(dir, "-q --settings app.json --from-dir app --output dir.exe", testkit::builder::RunAs::Us,
                            "SOURCE_DATE_EPOCH=1700000000");
  ASSERT_EQ(d.code, 0) << d.err;
  EXPECT_TRUE(testkit::ReadFile(dir / "dir.exe") == window);
}

}  // namespace

namespace {

// The signing page fills the request the one pre-flight checks, and the
// project names the files only.
TEST_F(WindowTest, SigningFieldsAreCheckedByThePreflightAndSavedAsPaths) {
  testkit::ScratchDir dir;
  const std::string archive = testkit::Make7z(dir, "app.7z", {{"a.txt", "hello"}});
  testkit::WriteFile(dir / "pass.txt", "secret\n");
  Main()->archiveEdit->setText(Q(archive));
  Main()->installerEdit->setText(Q(dir / "setup.exe"));
  Main()->certificateEdit->setText(Q(dir / "none.p12"));
  Main()->passwordFileEdit->setText(Q(dir / "pass.txt"));
  Main()->timestampUrlsMemo->setPlainText(QStringLiteral("http://ts.example/a\nhttp://ts.example/b\n"));
  const tarvelo::pipeline::BuildRequest request = Main()->ReadRequest();
  ASSERT_TRUE(request.sign.has_value());
  EXPECT_EQ(request.sign->timestampUrls, (std::vector<std::string>{"http://ts.example/a", "http://ts.example/b"}));
  const tarvelo::pipeline::PreflightResult checked = tarvelo::pipeline::Preflight(request);
  ASSERT_FALSE(checked.problems.Empty());
  EXPECT_EQ(Main()->FieldOf(checked.problems.List().front()), Main()->certificateEdit);
  EXPECT_TRUE(MainWindow::ProblemText(checked.problems).contains(QStringLiteral("none.p12")));

  ASSERT_TRUE(Main()->SaveProject(Q(dir / "signed.json")));
  const std::string text = testkit::ReadFile(dir / "signed.json");
  EXPECT_EQ(text.find("secret"), std::string::npos);
  const json saved = json::parse(text);
  EXPECT_EQ(saved["SignPkcs12"], dir / "none.p12");
  EXPECT_EQ(saved["SignPasswordFile"], dir / "pass.txt");
  EXPECT_EQ(saved["TimestampUrls"], json::parse(R"(["http://ts.example/a", "http://ts.example/b"])"));
  // tarvelo-cli reads them as its signing options: the same refusal.
  const testkit::builder::CliResult r = testkit::builder::Cli(dir, "-q --settings signed.json");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("none.p12 does not exist"), std::string::npos) << r.err;
  // Reopened: the same fields.
  Main()->certificateEdit->clear();
  ASSERT_TRUE(Main()->OpenProject(Q(dir / "signed.json")));
  EXPECT_EQ(Main()->certificateEdit->text(), Q(dir / "none.p12"));
  EXPECT_EQ(Main()->timestampUrlsMemo->lines().size(), 2);
}

}  // namespace
