// The finish dialog and the About box.
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QScreen>

#include "UiTestSupport.h"

namespace {

TEST_F(WindowTest, AboutBoxHoldsTheEighteenReleaseNoteLines) {
  const QStringList lines = About()->notesView->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 18);
  EXPECT_EQ(lines[0], QString());
  EXPECT_EQ(lines[1], QStringLiteral("Tarvelo Tamsel 修正增强版"));
  EXPECT_EQ(lines[2], QString());
  EXPECT_EQ(lines[3], QStringLiteral("v1.3.1"));
  EXPECT_EQ(lines[4], QStringLiteral("\u3000\u3000增加了图标修改功能(直接用 ResHacker)"));
  EXPECT_EQ(lines[10], QStringLiteral("\u3000\u3000BUG 修正\uFF0C宽度可输入\uFF0C快捷方式改成了5个"));
  EXPECT_EQ(lines[14], QStringLiteral("v1.3.5"));
  EXPECT_EQ(lines[17], QStringLiteral("\u3000\u3000调整部分界面布局及内容\uFF0C以适应更换的模块"));
  const int indented[] = {5, 7, 8, 9, 11, 12, 14, 16, 17, 18};
  for (int n = 1; n <= 18; ++n) {
    const bool shouldIndent = std::find(std::begin(indented), std::end(indented), n) != std::end(indented);
    EXPECT_EQ(lines[n - 1].startsWith(QStringLiteral("\u3000\u3000")), shouldIndent) << n;
    if (shouldIndent) EXPECT_NE(lines[n - 1].at(2), QChar(0x3000)) << n;
  }
  EXPECT_TRUE(About()->notesView->isReadOnly());
  EXPECT_EQ(About()->windowTitle(), QStringLiteral("关于"));
  EXPECT_EQ(About()->size(), QSize(341, 294));
  EXPECT_EQ(About()->okButton->text(), QStringLiteral("确定"));
}

TEST_F(WindowTest, AboutButtonShowsTheBoxModallyWithFocusOnOk) {
  QWidget* focused = nullptr;
  bool mainDisabled = false;
  ModalDriver about([&](QWidget* w) {
    EXPECT_EQ(w, About());
    focused = About()->focusWidget();  // focus within the box, whenever the window system activates it
    mainDisabled = !Main()->isEnabled() || QApplication::activeModalWidget() == About();
    QTest::mouseClick(About()->okButton, Qt::LeftButton);
  });
  QTest::mouseClick(Main()->aboutButton, Qt::LeftButton);
  ASSERT_TRUE(about.handled());
  EXPECT_EQ(focused, About()->okButton) << (focused ? focused->metaObject()->className() : "none") << " " << (focused ? focused->objectName().toStdString() : "");
  EXPECT_TRUE(mainDisabled);
  EXPECT_EQ(About()->result(), 1);
  EXPECT_FALSE(About()->isVisible());

  // left with the focus in the notes, it opens on OK again
  ModalDriver second([&](QWidget*) {
    About()->notesView->setFocus();
    About()->reject();  // the title bar's close box
  });
  Main()->ShowAbout();
  ModalDriver third([&](QWidget*) {
    focused = About()->focusWidget();
    About()->okButton->click();
  });
  Main()->ShowAbout();
  EXPECT_TRUE(third.handled());
  EXPECT_EQ(focused, About()->okButton);
}

// Takes the addresses that the link labels open, instead of a browser.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

TEST_F(WindowTest, FeedbackLinksOpenTheirAddressAndTurnPurple) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
  for (tarvelo::ui::LinkLabel* link : {Main()->feedbackLink, About()->feedbackLink}) {
    EXPECT_EQ(link->text(), QStringLiteral("意见反馈"));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(link->font().underline());
    EXPECT_FALSE(link->visited());
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(link->visited());
  }
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_EQ(catcher.opened.size(), 2);
  EXPECT_EQ(catcher.opened[0], catcher.opened[1]);
  EXPECT_EQ(catcher.opened[0], Main()->feedbackLink->url());
}

TEST_F(WindowTest, FinishDialogLayout) {
  EXPECT_EQ(Finish()->windowTitle(), QStringLiteral("自解压文件创建完毕"));
  EXPECT_EQ(Finish()->size(), QSize(405, 100));
  EXPECT_EQ(Finish()->installerGroup->title(), QStringLiteral("程序文件在："));
  EXPECT_EQ(Finish()->testButton->geometry(), QRect(59, 66, 75, 25));
  EXPECT_EQ(Finish()->closeButton->geometry(), QRect(262, 66, 75, 25));
  EXPECT_TRUE(Finish()->installerLabel->font().bold());
  EXPECT_FALSE(Finish()->closeButton->isDefault());
  EXPECT_FALSE(Finish()->testButton->autoDefault());
  // a long path loses its middle, not its file name; the whole path is the
  // tooltip; the label does not wrap and stays inside the group box
  const QString path = QStringLiteral("/home/user/") + QString(40, QLatin1Char('d')) + QStringLiteral("/项目/") +
                       QString(40, QLatin1Char('e')) + QStringLiteral("/我的安装程序-1.2.exe");
  Finish()->SetSfxFileName(path);
  ModalDriver look([&](QWidget*) {
    const QLabel* l = Finish()->installerLabel;
    EXPECT_FALSE(l->wordWrap());
    EXPECT_LE(l->geometry().right(), Finish()->installerGroup->contentsRect().right());
    EXPECT_TRUE(l->text().startsWith(QStringLiteral("/home/user/"))) << l->text().toStdString();
    EXPECT_TRUE(l->text().endsWith(QStringLiteral("/我的安装程序-1.2.exe"))) << l->text().toStdString();
    EXPECT_TRUE(l->text().contains(QChar(0x2026)));
    EXPECT_EQ(l->toolTip(), path);
    EXPECT_EQ(Finish()->size(), QSize(405, 100));
    Finish()->closeButton->click();
  });
  EXPECT_EQ(Finish()->exec(), 1);
  EXPECT_EQ(Finish()->SfxFileName(), path);
  // a short one shows whole
  Finish()->SetSfxFileName(QStringLiteral("/tmp/a b/setup.exe"));
  EXPECT_EQ(Finish()->installerLabel->text(), QStringLiteral("/tmp/a b/setup.exe"));
}

// A script that appends a line to a log each time it runs.
void WriteScript(const QString& path, const QString& log) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral("#!/bin/sh\necho ran >> '%1'\n").arg(log).toUtf8());
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

int LinesIn(const QString& path) { return ReadAll(path).count('\n'); }

TEST_F(WindowTest, TestButtonStartsTheInstallerNamedEvenWithBlanks) {
  // "dir" is what an unquoted "dir with blank/..." would start first
  QDir(dir_.path()).mkpath(QStringLiteral("dir with blank"));
  const QString installer = TempPath(QStringLiteral("dir with blank/my setup"));
  const QString decoy = TempPath(QStringLiteral("dir"));
  const QString ran = TempPath(QStringLiteral("ran.log"));
  const QString wrong = TempPath(QStringLiteral("wrong.log"));
  WriteScript(installer, ran);
  WriteScript(decoy, wrong);
  EXPECT_EQ(FinishDialog::TestCommandLine(installer), "\"" + installer.toStdString() + "\"");

  Finish()->SetSfxFileName(installer);
  ModalDriver press([](QWidget*) {
    for (int i = 0; i < 3; ++i) QTest::mouseClick(Finish()->testButton, Qt::LeftButton);
    EXPECT_TRUE(Finish()->isVisible());  // the dialog stays open
    Finish()->closeButton->click();
  });
  Finish()->exec();
  EXPECT_TRUE(press.handled());
  for (int waited = 0; waited < 5000 && LinesIn(ran) < 3; waited += 20) QTest::qWait(20);
  EXPECT_EQ(LinesIn(ran), 3);
  EXPECT_FALSE(QFileInfo::exists(wrong));
  EXPECT_EQ(Finish()->SfxFileName(), installer);

  // a Linux name may hold double quotes and ampersands; they cannot end the
  // quoted path or add arguments of their own
  QDir(dir_.path()).mkpath(QStringLiteral("a \"b\" & c"));
  const QString odd = TempPath(QStringLiteral("a \"b\" & c/set\"up"));
  const QString ranOdd = TempPath(QStringLiteral("odd.log"));
  WriteScript(odd, ranOdd);
  Finish()->SetSfxFileName(odd);
  Finish()->TestInstaller();
  for (int waited = 0; waited < 5000 && LinesIn(ranOdd) < 1; waited += 20) QTest::qWait(20);
  EXPECT_EQ(LinesIn(ranOdd), 1);
  EXPECT_FALSE(QFileInfo::exists(wrong));
}

TEST_F(WindowTest, TestButtonWithAMissingInstallerReportsNothing) {
  Finish()->SetSfxFileName(TempPath(QStringLiteral("gone.exe")));
  ShownWindows windows;
  Finish()->TestInstaller();
  EXPECT_EQ(windows.shown(), QStringList());
}

}  // namespace


namespace {

bool AllGrey(const QImage& img) {
  int opaque = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QRgb c = img.pixel(x, y);
      if (qAlpha(c) < 128) continue;
      ++opaque;
      if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
    }
  return opaque > 10;
}

TEST_F(WindowTest, BitmapButtonsShowAGreyGlyphWhenDisabledAndLightUpUnderTheMouse) {
  for (tarvelo::ui::BitmapButton* b : {Main()->createButton, Main()->aboutButton, Main()->silentButton,
                                       Finish()->testButton, Finish()->closeButton, About()->okButton}) {
    EXPECT_EQ(b->iconSize(), QSize(16, 16));
    EXPECT_FALSE(AllGrey(b->icon().pixmap(16, 16, QIcon::Normal).toImage())) << b->objectName().toStdString();
    EXPECT_TRUE(AllGrey(b->icon().pixmap(16, 16, QIcon::Disabled).toImage())) << b->objectName().toStdString();
    EXPECT_FALSE(b->isDefault());
  }
  QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
  QApplication::sendEvent(Main()->aboutButton, &enter);
  EXPECT_TRUE(Main()->aboutButton->hot());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(Main()->aboutButton, &leave);
  EXPECT_FALSE(Main()->aboutButton->hot());
}

TEST_F(WindowTest, FinishDialogOpensOverTheMainWindow) {
  Finish()->SetSfxFileName(QStringLiteral("/x/y.exe"));
  QPoint finishCentre, mainCentre;
  ModalDriver look([&](QWidget*) {
    finishCentre = Finish()->frameGeometry().center();
    mainCentre = Main()->frameGeometry().center();
    Finish()->closeButton->click();
  });
  Finish()->exec();
  EXPECT_LE((finishCentre - mainCentre).manhattanLength(), 4);
}

}  // namespace

#include "DialogTests.moc"
