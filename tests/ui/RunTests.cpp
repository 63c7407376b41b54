// A run seen from the window: the bar across its steps, 取消 during the
// packing, and the question before an existing installer is replaced.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <filesystem>

#include "TestKit.h"
#include "UiTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Every name in the folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::directory_iterator(dir))
    all[e.path().filename().string()] = e.is_regular_file() ? testkit::ReadFile(e.path().string()) : "<not a file>";
  return all;
}

bool IsFinish(QWidget* w) { return w == Finish(); }

TEST_F(WindowTest, CancelDuringPackingLeavesThePreviousInstallerAndNothingBesideIt) {
  testkit::ScratchDir dir;
  const fs::path app = dir.path() / "app";
  fs::create_directories(app);
  testkit::WriteFile((app / "noise.bin").string(), testkit::NoiseBytes(24 << 20, 5));
  testkit::WriteFile(dir / "setup.exe", "an installer from an earlier run");
  const auto before = Snapshot(dir.path());

  Main()->archiveEdit->setText(QString::fromStdString(app.string()));
  Main()->installerEdit->setText(QString::fromStdString(dir / "setup.exe"));
  ReplaceAgreed replace;
  ModalDriver finish([](QWidget*) { ADD_FAILURE() << "the finish dialog showed"; Finish()->reject(); }, IsFinish);
  // 取消 pressed as soon as the bar moves within the packing, the first of two steps.
  QElapsedTimer sinceCancel;
  bool barShown = false;
  int barMaximum = 0;
  QObject::connect(Main()->runProgress, &QProgressBar::valueChanged, Main(), [&](int value) {
    if (value <= 0 || sinceCancel.isValid()) return;
    barShown = Main()->runProgress->isVisible() && Main()->cancelRunButton->isVisible();
    barMaximum = Main()->runProgress->maximum();
    sinceCancel.start();
    QTest::mouseClick(Main()->cancelRunButton, Qt::LeftButton);
  });
  Main()->createButton->click();
  ASSERT_TRUE(sinceCancel.isValid()) << "the bar never moved";
  std::printf("the run ended %lld ms after 取消\n", static_cast<long long>(sinceCancel.elapsed()));
  EXPECT_EQ(replace.asked(), 1);
  EXPECT_TRUE(barShown);
  EXPECT_EQ(barMaximum, 200);  // packing and writing
  EXPECT_TRUE(Main()->statusLine->text().startsWith(QStringLiteral("已取消"))) << Main()->statusLine->text().toStdString();
  EXPECT_FALSE(Main()->runProgress->isVisible());
  EXPECT_FALSE(Main()->cancelRunButton->isVisible());
  EXPECT_TRUE(Main()->createButton->isEnabled());
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// Asked once per output path: a "no" keeps the file and asks again next time,
// a "yes" is remembered for that path only.
TEST_F(WindowTest, ReplacingAnExistingInstallerIsAskedOncePerPath) {
  const QString archive = MakeArchive(dir_.path(), QStringLiteral("a.7z"), 2000);
  const QString first = TempPath(QStringLiteral("first.exe")), second = TempPath(QStringLiteral("second.exe"));
  for (const QString& p : {first, second}) WriteFile(p, 64, 3);
  const QByteArray earlier = ReadAll(first);
  Main()->archiveEdit->setText(archive);

  struct Step {
    const QString* output;
    bool asked;       // the question shows
    bool yes;         // the answer
  };
  const Step steps[] = {{&first, true, false}, {&first, true, true}, {&first, false, false},
                        {&second, true, true}, {&second, false, false}};
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(++n);
    Main()->installerEdit->setText(*s.output);
    bool asked = false;
    ModalDriver question(
        [&](QWidget* w) {
          asked = true;
          qobject_cast<QMessageBox*>(w)->button(s.yes ? QMessageBox::Yes : QMessageBox::No)->click();
        },
        [](QWidget* w) { return w->objectName() == QStringLiteral("ReplaceBox"); });
    bool finished = false;
    ModalDriver finish([&](QWidget*) { finished = true; Finish()->reject(); }, IsFinish);
    Main()->createButton->click();
    EXPECT_EQ(asked, s.asked);
    const bool written = !s.asked || s.yes;
    EXPECT_EQ(finished, written);
    if (!written) EXPECT_EQ(ReadAll(*s.output), earlier);
    if (written) EXPECT_TRUE(ReadAll(*s.output).endsWith(ReadAll(archive)));
  }
}

}  // namespace
