// The finish dialog's 测试 under wine, as a user meets it: HOME and XDG_*
// at a scratch folder holding a Desktop folder of its own, an installer
// with a desktop and a Start-menu shortcut, the button pressed. Nothing
// outside Tarvelo's prefix may change; a prefix made the old way (shell
// folders linked into the home, menu entries left behind) is mended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "ui/Application.h"
#include "ui/FinishDialog.h"
#include "platform/Process.h"
#include "ui/TestPrefix.h"

namespace {

const QString kBin = QStringLiteral(TARVELO_BIN_DIR);

// Every file, folder and link under `root` with its size, except below `skip`.
std::map<QString, QString> Listing(const QString& root, const QString& skip) {
  std::map<QString, QString> seen;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path == skip || path.startsWith(skip + QLatin1Char('/'))) continue;
    const QFileInfo info = it.fileInfo();
    seen[path.mid(root.size())] = info.isSymLink() ? QStringLiteral("link to ") + info.symLinkTarget()
                                  : info.isDir()   ? QStringLiteral("folder")
                                                   : QString::number(info.size());
  }
  return seen;
}

std::string Differences(const std::map<QString, QString>& before, const std::map<QString, QString>& after) {
  std::string out;
  for (const auto& [path, what] : after)
    if (!before.count(path) || before.at(path) != what) out += "  new or changed: " + path.toStdString() + "\n";
  for (const auto& [path, what] : before)
    if (!after.count(path)) out += "  gone: " + path.toStdString() + "\n";
  return out;
}

bool RunTool(const QString& program, const QStringList& args, QString* output = nullptr, int seconds = 120) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  const bool ok = p.waitForFinished(seconds * 1000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (output) *output = QString::fromUtf8(p.readAll());
  return ok;
}

class TestPrefixWine : public ::testing::Test {
 protected:
  void SetUp() override {
    wine_ = QString::fromStdString(tarvelo::platform::FindWine());
    if (wine_.isEmpty()) GTEST_SKIP() << "no wine";
    ASSERT_TRUE(scratch_.isValid());
    home_ = scratch_.filePath(QStringLiteral("home"));
    data_ = home_ + QStringLiteral("/.local/share");
    config_ = home_ + QStringLiteral("/.config");
    for (const QString& d : {home_ + QStringLiteral("/Desktop"), data_, config_, home_ + QStringLiteral("/.cache")})
      ASSERT_TRUE(QDir().mkpath(d));
    qputenv("HOME", home_.toUtf8());
    qputenv("XDG_DATA_HOME", data_.toUtf8());
    qputenv("XDG_CONFIG_HOME", config_.toUtf8());
    qputenv("XDG_CACHE_HOME", (home_ + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_DESKTOP_DIR", (home_ + QStringLiteral("/Desktop")).toUtf8());
    qunsetenv("WINEPREFIX");
    prefix_ = QString::fromStdString(tarvelo::ui::TestPrefixPath());
    ASSERT_EQ(prefix_, data_ + QStringLiteral("/tarvelo/wineprefix"));
    MakeInstaller();
  }
  void TearDown() override {
    if (!prefix_.isEmpty()) WaitForWine();
  }

  // An installer with no window of its own: shortcuts on the desktop and
  // in the Start menu's programs, written by tarvelo-cli.
  void MakeInstaller() {
    const QString app = scratch_.filePath(QStringLiteral("app"));
    ASSERT_TRUE(QDir().mkpath(app));
    QFile readme(app + QStringLiteral("/readme.txt"));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.write("demo\n");
    readme.close();
    const QString archive = scratch_.filePath(QStringLiteral("app.7z"));
    QString out;
    ASSERT_TRUE(RunTool(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-bso0"), archive, app + QStringLiteral("/readme.txt")}, &out))
        << out.toStdString();
    QFile settings(scratch_.filePath(QStringLiteral("settings.json")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"ExtractDir": "C:\\Demo", "Display": false, "GuiFlags": 0, "Shortcuts": [
      {"DestDirType": 0, "SrcFile": "%T\\readme.txt", "Name": "Demo 演示"},
      {"DestDirType": 2, "SrcFile": "%T\\readme.txt", "DestSubDir": "Demo 菜单测试", "Name": "Demo 菜单测试"}]})");
    settings.close();
    installer_ = scratch_.filePath(QStringLiteral("demo setup.exe"));
    ASSERT_TRUE(RunTool(kBin + QStringLiteral("/tarvelo-cli"),
                    {QStringLiteral("--quiet"), QStringLiteral("--settings"), settings.fileName(), QStringLiteral("--archive"),
                     archive, QStringLiteral("--output"), installer_},
                    &out))
        << out.toStdString();
  }

  // Presses 测试 and waits for the installer and every wine process to end.
  void PressTest() {
    FinishDialog finish;
    ASSERT_FALSE(finish.WineLoader.isEmpty());
    finish.SetSfxFileName(installer_);
    finish.TestInstaller();
    // shown once the installer has been started (after setting up the prefix)
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finish.testShortcutsLabel->isHidden(); }, 600000));
    shortcutsSaid_ = finish.testShortcutsLabel->toolTip();
    WaitForWine();
  }

  void WaitForWine() {
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), prefix_);
    server.setProcessEnvironment(env);
    server.start(QFileInfo(wine_).path() + QStringLiteral("/wineserver"), {QStringLiteral("-w")});
    server.waitForFinished(300000);
  }

  QString UserFolder() const {
    const QStringList users =
        QDir(prefix_ + QStringLiteral("/drive_c/users")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& u : users)
      if (u != QStringLiteral("Public")) return prefix_ + QStringLiteral("/drive_c/users/") + u;
    return {};
  }

  // What must not change: the home without Tarvelo's data folder, and
  // fontconfig's cache, which any program with fonts may refresh.
  std::map<QString, QString> Home() const {
    std::map<QString, QString> seen = Listing(home_, data_ + QStringLiteral("/tarvelo"));
    std::erase_if(seen, [](const auto& e) { return e.first.startsWith(QStringLiteral("/.cache/fontconfig")); });
    return seen;
  }

  QTemporaryDir scratch_;
  QString wine_, home_, data_, config_, prefix_, installer_, shortcutsSaid_;
};

TEST_F(TestPrefixWine, ShortcutsStayInThePrefixAndAnOldPrefixIsMended) {
  const auto before = Home();
  PressTest();
  EXPECT_EQ(Differences(before, Home()), "");
  const QString user = UserFolder();
  ASSERT_FALSE(user.isEmpty());
  for (const char* folder : tarvelo::ui::kShellFolders) {
    const QFileInfo f(user + QLatin1Char('/') + QString::fromLatin1(folder));
    EXPECT_TRUE(f.isDir() && !f.isSymLink()) << folder;
  }
  // the shortcuts are there, where the dialog says
  EXPECT_EQ(shortcutsSaid_, user + QStringLiteral("/Desktop"));
  EXPECT_TRUE(QFileInfo::exists(user + QStringLiteral("/Desktop/Demo 演示.lnk")));
  EXPECT_TRUE(QFileInfo::exists(user + QStringLiteral(
                                           "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Demo 菜单测试/Demo 菜单测试.lnk")));

  // The prefix as an earlier version left it: its desktop linked to the
  // user's, set up for the fonts alone, menu entries from a test with the
  // menu builder on, and one of another prefix.
  const QString desktop = user + QStringLiteral("/Desktop");
  ASSERT_TRUE(QDir(desktop).removeRecursively());
  ASSERT_TRUE(QFile::link(home_ + QStringLiteral("/Desktop"), desktop));
  QFile marker(prefix_ + QStringLiteral("/tarvelo-font"));
  ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
  const QByteArray font = marker.readAll().split('\n').value(0);
  marker.close();
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
  marker.write(font);
  marker.close();
  const QString apps = data_ + QStringLiteral("/applications/wine/Programs/Demo 菜单测试");
  const QString menus = config_ + QStringLiteral("/menus/applications-merged");
  ASSERT_TRUE(QDir().mkpath(apps) && QDir().mkpath(menus));
  const struct {
    QString path;
    QByteArray text;
  } left[] = {
      {apps + QStringLiteral("/Demo 菜单测试.desktop"),
       "[Desktop Entry]\nExec=env WINEPREFIX=\"" + prefix_.toUtf8() + "\" wine C:\\\\x.lnk\n"},
      {menus + QStringLiteral("/wine-Programs-Demo 菜单测试-Demo 菜单测试.menu"),
       "<Menu><Include><Filename>wine-Programs-Demo 菜单测试-Demo 菜单测试.desktop</Filename></Include></Menu>\n"},
      {home_ + QStringLiteral("/Desktop/Demo 演示.desktop"),
       "[Desktop Entry]\nExec=env WINEPREFIX=\"" + prefix_.toUtf8() + "\" wine C:\\\\y.lnk\n"},
  };
  for (const auto& f : left) {
    QFile file(f.path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(f.text);
  }
  QFile other(data_ + QStringLiteral("/applications/wine/Programs/Other.desktop"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("[Desktop Entry]\nExec=env WINEPREFIX=\"/home/u/.wine\" wine C:\\\\z.lnk\n");
  other.close();
  auto expected = Home();
  for (const auto& f : left) expected.erase(f.path.mid(home_.size()));

  PressTest();
  EXPECT_EQ(Differences(expected, Home()), "");
  EXPECT_TRUE(QFileInfo(desktop).isDir() && !QFileInfo(desktop).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(desktop + QStringLiteral("/Demo 演示.lnk")));
  EXPECT_TRUE(QDir(home_ + QStringLiteral("/Desktop")).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_TRUE(other.exists());
  ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
  EXPECT_NE(marker.readAll(), font) << "set up again";
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  tarvelo::ui::Application app(argc, argv);
  app.Initialize();
  return RUN_ALL_TESTS();
}
