// The finish dialog's test under wine (the decisions, natively), the file
// dialog's completion list, the About box's width and the installer's help.
#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>

#include "UiTestSupport.h"
#include "sfx/core/Switches.h"
#include "sfx/texts/TextsTable.h"
#include "platform/Process.h"
#include "ui/TestPrefix.h"

namespace {

using namespace tarvelo::ui;

TEST(TestPrefix, IsTarvelosOwnInTheUsersDataFolder) {
  EXPECT_EQ(TestPrefixPath("/home/u/.local/share"), "/home/u/.local/share/tarvelo/wineprefix");
  qputenv("XDG_DATA_HOME", "/data/u");
  EXPECT_EQ(TestPrefixPath(), "/data/u/tarvelo/wineprefix");
  qunsetenv("XDG_DATA_HOME");
  const std::string home = qgetenv("HOME").toStdString();
  EXPECT_EQ(TestPrefixPath(), home + "/.local/share/tarvelo/wineprefix");
  EXPECT_NE(TestPrefixPath(), home + "/.wine");  // never the user's own
}

TEST(TestPrefix, PicksAnInstalledChineseFontInOrder) {
  EXPECT_EQ(PickChineseFont({"DejaVu Sans", "WenQuanYi Zen Hei", "Noto Sans CJK SC"}), "Noto Sans CJK SC");
  EXPECT_EQ(PickChineseFont({"WenQuanYi Zen Hei Mono", "WenQuanYi Zen Hei"}), "WenQuanYi Zen Hei");
  EXPECT_EQ(PickChineseFont({"DejaVu Sans", "Liberation Serif"}), "");
  EXPECT_EQ(PickChineseFont({}), "");
}

TEST(TestPrefix, RegistryReplacesTheDialogFontsByTheChineseOne) {
  const std::string reg = FontReplacementRegistry("WenQuanYi Zen Hei");
  EXPECT_EQ(reg.rfind("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n", 0), 0u);
  for (const char* face : {"MS Shell Dlg", "MS Shell Dlg 2", "Tahoma", "SimSun", "宋体", "Microsoft YaHei", "微软雅黑"})
    EXPECT_NE(reg.find(std::string("\r\n\"") + face + "\"=\"WenQuanYi Zen Hei\"\r\n"), std::string::npos) << face;
  // a name cannot end its string
  EXPECT_NE(FontReplacementRegistry("A \"B\" \\C").find("=\"A \\\"B\\\" \\\\C\"\r\n"), std::string::npos);
}

TEST(TestPrefix, FindsWineWhereDebianPutsIt) {
  QTemporaryDir dir;
  const QString bin = dir.filePath(QStringLiteral("bin"));
  QDir().mkpath(bin);
  const std::string none = dir.filePath(QStringLiteral("no-wine64")).toStdString();
  EXPECT_EQ(tarvelo::platform::FindWine(none, bin.toStdString()), "");
  QFile wine(bin + QStringLiteral("/wine"));
  ASSERT_TRUE(wine.open(QIODevice::WriteOnly));
  wine.close();
  EXPECT_EQ(tarvelo::platform::FindWine(none, "relative:" + bin.toStdString()), "") << "not executable";
  wine.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  EXPECT_EQ(tarvelo::platform::FindWine(none, "relative:" + bin.toStdString()), (bin + QStringLiteral("/wine")).toStdString());
  EXPECT_EQ(tarvelo::platform::FindWine((bin + QStringLiteral("/wine")).toStdString(), ""), (bin + QStringLiteral("/wine")).toStdString());
}

// A prefix made the old way: shell folders linked to the user's home (a
// desktop link left dangling too), one plain folder already, Public's own.
TEST(TestPrefix, ShellFoldersBecomePlainFoldersOfThePrefix) {
  QTemporaryDir dir;
  const QString home = dir.filePath(QStringLiteral("home"));
  const QString users = dir.filePath(QStringLiteral("prefix/drive_c/users"));
  QDir().mkpath(home + QStringLiteral("/Desktop"));
  QDir().mkpath(users + QStringLiteral("/u/Templates"));
  QDir().mkpath(users + QStringLiteral("/Public/Desktop"));
  WriteFile(home + QStringLiteral("/Desktop/mine.txt"), 3);
  ASSERT_TRUE(QFile::link(home + QStringLiteral("/Desktop"), users + QStringLiteral("/u/Desktop")));
  for (const char* f : {"Documents", "Downloads", "Music", "Pictures", "Videos"})
    ASSERT_TRUE(QFile::link(home, users + QStringLiteral("/u/") + QString::fromLatin1(f)));
  ASSERT_TRUE(QFile::link(home + QStringLiteral("/gone"), users + QStringLiteral("/u/Downloads2")));
  const std::string prefix = dir.filePath(QStringLiteral("prefix")).toStdString();

  EXPECT_EQ(MendShellFolders(prefix), 6);
  for (const char* f : kShellFolders) {
    const QFileInfo folder(users + QStringLiteral("/u/") + QString::fromLatin1(f));
    EXPECT_TRUE(folder.isDir() && !folder.isSymLink()) << f;
  }
  // the user's own files are untouched, and so is what is not a shell folder
  EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/Desktop/mine.txt")));
  EXPECT_TRUE(QFileInfo(users + QStringLiteral("/u/Downloads2")).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(users + QStringLiteral("/Public/Documents")));
  // mended once: nothing more to do; no prefix: nothing done
  EXPECT_EQ(MendShellFolders(prefix), 0);
  EXPECT_EQ(MendShellFolders(dir.filePath(QStringLiteral("none")).toStdString()), 0);
  EXPECT_EQ(PrefixDesktopFolder(prefix, "other"), prefix + "/drive_c/users/u/Desktop");
  QDir().mkpath(users + QStringLiteral("/v"));
  EXPECT_EQ(PrefixDesktopFolder(prefix, "v"), prefix + "/drive_c/users/v/Desktop");
}

// What wine's menu builder leaves, for Tarvelo's prefix and for another.
TEST(TestPrefix, MenuEntriesIntoThePrefixAreRemovedOthersStay) {
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("data")), config = dir.filePath(QStringLiteral("config")),
                desktop = dir.filePath(QStringLiteral("Desktop"));
  const std::string prefix = (data + QStringLiteral("/tarvelo/wineprefix")).toStdString();
  const QString apps = data + QStringLiteral("/applications/wine/Programs"),
                menus = config + QStringLiteral("/menus/applications-merged");
  for (const QString& d : {apps + QStringLiteral("/Demo 菜单测试"), menus, desktop}) QDir().mkpath(d);
  auto entry = [](const std::string& inPrefix) {
    return "[Desktop Entry]\nName=Demo\nExec=env WINEPREFIX=\"" + inPrefix +
           "\" wine C:\\\\users\\\\u\\\\Demo.lnk\nType=Application\n";
  };
  auto menu = [](const std::string& id) {
    return "<!DOCTYPE Menu>\n<Menu><Name>Applications</Name><Menu><Name>wine-wine</Name><Include><Filename>" + id +
           "</Filename></Include></Menu></Menu>\n";
  };
  struct Planted {
    QString path;
    std::string text;
    bool ours;
  } planted[] = {
      {apps + QStringLiteral("/Demo 菜单测试.desktop"), entry(prefix), true},
      {apps + QStringLiteral("/Demo 菜单测试/Uninstall.desktop"), entry(prefix), true},
      {apps + QStringLiteral("/Other.desktop"), entry("/home/u/.wine"), false},
      // a prefix whose name only starts like ours
      {apps + QStringLiteral("/Longer.desktop"), entry(prefix + "2"), false},
      {menus + QStringLiteral("/wine-Programs-Demo 菜单测试.menu"), menu("wine-Programs-Demo 菜单测试.desktop"), true},
      {menus + QStringLiteral("/wine-Programs-Demo 菜单测试-Uninstall.menu"),
       menu("wine-Programs-Demo 菜单测试-Uninstall.desktop"), true},
      {apps + QStringLiteral("/A & B.desktop"), entry(prefix), true},
      {menus + QStringLiteral("/wine-Programs-A & B.menu"), menu("wine-Programs-A &amp; B.desktop"), true},
      {menus + QStringLiteral("/wine-Programs-Other.menu"), menu("wine-Programs-Other.desktop"), false},
      {menus + QStringLiteral("/unrelated.menu"), "<Menu><Name>Applications</Name></Menu>\n", false},
      {desktop + QStringLiteral("/Demo 演示.desktop"), entry(prefix), true},
      {desktop + QStringLiteral("/notes.txt"), entry(prefix), false},
  };
  for (const Planted& p : planted) {
    QFile f(p.path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << p.path.toStdString();
    f.write(p.text.c_str());
  }
  const std::vector<std::string> removed =
      RemoveMenuEntries(prefix, data.toStdString(), config.toStdString(), desktop.toStdString());
  int ours = 0;
  for (const Planted& p : planted) {
    EXPECT_EQ(QFileInfo::exists(p.path), !p.ours) << p.path.toStdString();
    ours += p.ours;
  }
  EXPECT_EQ(removed.size(), static_cast<std::size_t>(ours));
  // nothing left to remove; no folders at all is no error
  EXPECT_TRUE(RemoveMenuEntries(prefix, data.toStdString(), config.toStdString(), desktop.toStdString()).empty());
  EXPECT_TRUE(RemoveMenuEntries(prefix, "/nonexistent", "/nonexistent", "/nonexistent").empty());
}

TEST(TestPrefix, RegistryTurnsTheMenuBuilderOff) {
  const std::string reg = TestPrefixRegistry("WenQuanYi Zen Hei");
  EXPECT_EQ(reg.rfind(FontReplacementRegistry("WenQuanYi Zen Hei"), 0), 0u);
  EXPECT_NE(reg.find("\r\n[HKEY_CURRENT_USER\\Software\\Wine\\DllOverrides]\r\n\"winemenubuilder.exe\"=\"\"\r\n"),
            std::string::npos);
  EXPECT_NE(std::string(kTestDllOverrides).find("winemenubuilder.exe=d"), std::string::npos);
}

TEST_F(WindowTest, WithoutWineTheTestButtonSaysHowToGetIt) {
  const QString installer = TempPath(QStringLiteral("setup.exe"));
  {
    QFile f(installer);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("MZ\x90\0", 4);
  }
  Finish()->WineLoader.clear();
  Finish()->SetSfxFileName(installer);
  QString said, tip;
  ModalDriver box([&](QWidget* w) {
    said = qobject_cast<QMessageBox*>(w)->text();
    qobject_cast<QDialog*>(w)->accept();
  }, [](QWidget* w) { return w->objectName() == QStringLiteral("NoWineBox"); });
  Finish()->TestInstaller();
  ModalDriver finish([&](QWidget*) {
    tip = Finish()->testButton->toolTip();
    Finish()->closeButton->click();
  }, [](QWidget* w) { return w == Finish(); });
  Finish()->exec();
  EXPECT_TRUE(said.contains(QStringLiteral("apt install wine64"))) << said.toStdString();
  EXPECT_EQ(tip, said);
}

TEST_F(WindowTest, TheFileDialogsCompletionListClosesWithEnter) {
  const QString folder = TempPath(QStringLiteral("pick"));
  QDir().mkpath(folder);
  for (const char* name : {"alpha.7z", "alpine.7z", "beta.7z"}) WriteFile(folder + QLatin1Char('/') + name, 10);
  Main()->archiveDialog->setDirectory(folder);
  Main()->archiveDialog->setProperty("tarveloFileName", folder + QStringLiteral("/beta.7z"));
  QPointer<QAbstractItemView> popup;
  bool shown = false;
  ModalDriver dialog([&](QWidget* w) {
    auto* edit = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    if (edit->completer()) popup = edit->completer()->popup();
    // the dialog reads the folder in the background: type until the list offers
    for (int tries = 0; tries < 25 && !shown; ++tries) {
      edit->clear();
      QTest::keyClicks(edit, QStringLiteral("al"));
      shown = QTest::qWaitFor([&] { return popup && popup->isVisible(); }, 200);
    }
    // the whole name, whatever the list put in meanwhile
    edit->setText(QStringLiteral("alpha.7z"));
    QTest::keyClick(edit, Qt::Key_Return);
  }, [](QWidget* w) { return w == Main()->archiveDialog; });
  QTest::mouseClick(Main()->archiveEdit->button(), Qt::LeftButton);
  ASSERT_TRUE(dialog.handled());
  const bool left = popup && popup->isVisible();
  if (popup) popup->hide();  // a list left standing would hold the input of the tests after this one
  if (!shown) GTEST_SKIP() << "the completion list never showed";
  EXPECT_EQ(Main()->archiveEdit->text(), folder + QStringLiteral("/alpha.7z"));
  EXPECT_FALSE(left);
}

TEST_F(WindowTest, AboutBoxNeedsNoHorizontalScrollBar) {
  bool fits = false;
  int longest = 0, room = 0;
  ModalDriver look([&](QWidget*) {
    QPlainTextEdit* memo = About()->notesView;
    const QFontMetrics fm(memo->font());
    for (const QString& line : AboutDialog::ReleaseNotes()) longest = qMax(longest, fm.horizontalAdvance(line));
    room = memo->viewport()->width();
    fits = memo->horizontalScrollBar()->maximum() == 0 && !memo->horizontalScrollBar()->isVisible();
    About()->okButton->click();
  }, [](QWidget* w) { return w == About(); });
  About()->exec();
  EXPECT_TRUE(fits) << "longest line " << longest << " px in " << room << " px";
}

TEST(InstallerHelp, SwitchesStandOnTheirOwnLinesWithoutTabColumns) {
  struct Help {
    const char* zh;
    const char* en;
  };
  std::vector<Help> help;
#define TAKE_HELP(id, zh, en) \
  if (std::string(#id) == "kHelp") help.push_back({zh, en});
  SFX_TEXTS(TAKE_HELP)
#undef TAKE_HELP
  ASSERT_EQ(help.size(), 1u);
  for (const char* text : {help[0].zh, help[0].en}) {
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    EXPECT_FALSE(QString::fromUtf8(text).contains(QLatin1Char('\t')));
    int switches = 0;
    for (int i = 0; i < lines.size(); ++i) {
      if (!lines[i].startsWith(QLatin1Char('-'))) continue;
      ++switches;
      // the description on the next line, indented
      ASSERT_LT(i + 1, lines.size());
      EXPECT_TRUE(lines[i + 1].startsWith(QStringLiteral("    "))) << lines[i + 1].toStdString();
    }
    // -y, -o and -?: the restart's own hand-over switch is no business of the user's
    EXPECT_EQ(switches, 3);
    EXPECT_FALSE(QString::fromUtf8(text).contains(QString::fromLatin1(sfxcore::kHandOverSwitch)));
  }
}

}  // namespace
