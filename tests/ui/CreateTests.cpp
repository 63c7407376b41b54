// The create command through the real window, with real archives and the
// real installer writer.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <sys/stat.h>

#include "SfxTestKit.h"
#include "UiTestSupport.h"
#include "config/CodePage.h"
#include "output/Assembly.h"
#include "output/LanguageStep.h"
#include "payloads/PayloadResource.h"

namespace {

// The module as the window writes it by default: with every language's texts added.
qint64 ModuleSize() {
  tarvelo::PayloadResource module(tarvelo::kPayloadModule);
  std::string bytes;
  char buf[8192];
  while (std::size_t k = module.Read(buf, sizeof buf)) bytes.append(buf, k);
  return static_cast<qint64>(tarvelo::ModuleWithLanguages(bytes, sfxwords::kAllLanguages).size());
}

// Every text the status line is given, with the state of the create button
// at that moment.
struct StatusLog {
  QStringList texts;
  QList<bool> buttonEnabled;
  void Attach() {
    QObject::connect(Main()->statusLine, &tarvelo::ui::StatusLine::textSet, Main(), [this](const QString& t) {
      texts << t;
      buttonEnabled << Main()->createButton->isEnabled();
    });
  }
};

bool IsFinish(QWidget* w) { return w == Finish(); }

TEST_F(WindowTest, CreateWritesTheInstallerAndShowsItsPath) {
  const QString archive = MakeArchive(dir_.path(), QStringLiteral("app.7z"), 700 * 1024);
  const QString installer = TempPath(QStringLiteral("out dir/安装 程序.exe"));
  QDir().mkpath(QFileInfo(installer).path());
  Main()->archiveEdit->setText(archive);
  Main()->installerEdit->setText(installer);
  Main()->titleEdit->setText(QStringLiteral("我的安装"));
  StatusLog log;
  log.Attach();

  QString shownPath;
  bool buttonWhileOpen = true;
  QWidget* focused = nullptr;
  ModalDriver finish(
      [&](QWidget*) {
        shownPath = Finish()->SfxFileName();
        buttonWhileOpen = Main()->createButton->isEnabled();
        focused = Finish()->focusWidget();
        QTest::mouseClick(Finish()->closeButton, Qt::LeftButton);
      },
      IsFinish);
  QTest::mouseClick(Main()->createButton, Qt::LeftButton);

  ASSERT_TRUE(finish.handled());
  EXPECT_EQ(shownPath, installer);
  EXPECT_FALSE(buttonWhileOpen);
  EXPECT_EQ(focused, Finish()->closeButton);
  EXPECT_TRUE(Main()->createButton->isEnabled());
  EXPECT_FALSE(Finish()->isVisible());

  // status texts in order: start, one per chunk with the running total, the end
  const qint64 archiveSize = QFileInfo(archive).size();
  ASSERT_GE(log.texts.size(), 3);
  EXPECT_EQ(log.texts.first(), QStringLiteral("开始转换"));
  EXPECT_EQ(log.texts.last(), QStringLiteral("结束生成"));
  const qint64 chunks = (archiveSize + 131071) / 131072;
  ASSERT_EQ(log.texts.size(), chunks + 2);
  for (qint64 i = 1; i <= chunks; ++i) {
    const qint64 done = qMin<qint64>(i * 131072, archiveSize);
    EXPECT_EQ(log.texts[i], QStringLiteral("已转换%1K").arg(done / 1000));
  }
  for (bool enabled : log.buttonEnabled) EXPECT_FALSE(enabled);
  EXPECT_EQ(Main()->statusLine->text(), QStringLiteral("结束生成"));

  // the file: module, block, archive, back to back
  const QByteArray out = ReadAll(installer);
  const QByteArray arc = ReadAll(archive);
  const qint64 module = ModuleSize();
  ASSERT_GT(out.size(), module + arc.size());
  EXPECT_TRUE(out.startsWith("MZ"));
  EXPECT_TRUE(out.endsWith(arc));
  const QByteArray block = out.mid(module, out.size() - module - arc.size());
  EXPECT_TRUE(block.startsWith(";!@Install@!UTF-8!"));
  EXPECT_TRUE(block.endsWith(";!@InstallEnd@!"));
  EXPECT_TRUE(block.contains(QStringLiteral("我的安装").toUtf8()));
}

TEST_F(WindowTest, ValuesChangedDuringTheCopyWaitForTheNextRequest) {
  const QString archive = MakeArchive(dir_.path(), QStringLiteral("a.7z"), 400 * 1024);
  const QString first = TempPath(QStringLiteral("first.exe"));
  const QString second = TempPath(QStringLiteral("second.exe"));
  Main()->archiveEdit->setText(archive);
  Main()->installerEdit->setText(first);
  QTimer::singleShot(0, Main(), [&] { Main()->installerEdit->setText(second); });
  QString shown;
  ModalDriver finish([&](QWidget*) { shown = Finish()->SfxFileName(); Finish()->reject(); }, IsFinish);
  Main()->createButton->click();
  EXPECT_EQ(shown, first);
  EXPECT_TRUE(QFileInfo::exists(first));
  EXPECT_FALSE(QFileInfo::exists(second));
  // closed by the title bar's box: the command still ends normally
  EXPECT_TRUE(Main()->createButton->isEnabled());

  ModalDriver again([&](QWidget*) { shown = Finish()->SfxFileName(); Finish()->closeButton->click(); }, IsFinish);
  Main()->createButton->click();
  EXPECT_EQ(shown, second);
  EXPECT_TRUE(QFileInfo::exists(second));
}

TEST_F(WindowTest, AnInstallerTheModuleCouldNotRunIsRefusedInTheErrorBox) {
  const QString good = MakeArchive(dir_.path(), QStringLiteral("good.7z"), 1000);
  const QString fifo = TempPath(QStringLiteral("fifo.7z"));
  ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
  const QString notes = TempPath(QStringLiteral("notes.txt"));
  WriteFile(notes, 100);
  const QString dotdot = TempPath(QStringLiteral("dotdot.7z"));
  sfxtest::Write7z({{u"../evil.txt", "x"}}).WriteTo(dotdot.toStdString());
  const struct {
    QString archive;
    std::function<void()> edit;
    QString says;
    std::function<QWidget*()> field = [] { return Main()->archiveEdit; };  // where the focus goes
  } cases[] = {
      {fifo, [] {}, QStringLiteral("7z 压缩文件不是普通文件：") + fifo},
      // A folder is packed as a folder: one that holds the installer is refused.
      {dir_.path(), [] {}, QStringLiteral("不能放在要打包的文件夹 ") + dir_.path()},
      {notes, [] {}, QStringLiteral("不是 7z 压缩文件（开头没有 7z 标志）：") + notes},
      {MakeArchive(dir_.path(), QStringLiteral("ppmd.7z"), 20000, {QStringLiteral("-m0=PPMd")}), [] {}, QStringLiteral("PPM")},
      {MakeArchive(dir_.path(), QStringLiteral("aes.7z"), 20000, {QStringLiteral("-pX"), QStringLiteral("-mhe=on")}), [] {},
       QStringLiteral("7zAES")},
      {dotdot, [] {}, QStringLiteral("evil.txt")},
      {good, [] { Main()->titleEdit->setText(QStringLiteral("安装\r\nRunProgram=\"calc.exe")); },
       QStringLiteral("设置项 Title：其中换行后跟着 Name=\""), [] { return Main()->titleEdit; }},
      {good, [] { QTest::keyClicks(Main()->finishMessageEdit, QStringLiteral("Done;!@InstallEnd@!")); },
       QStringLiteral("设置项 FinishMessage：其中有配置块的结束标记"), [] { return Main()->finishMessageEdit; }},
      {good,
       [] {
         Main()->shortcuts[1].target->setEditText(QStringLiteral("%T\\a.exe"));
         Main()->shortcuts[1].arguments->setText(QStringLiteral("50%%"));
       },
       QStringLiteral("设置项 Shortcuts[1].CmdLine：其中有两个连续的百分号"),
       [] { return static_cast<QWidget*>(Main()->shortcuts[1].arguments); }},
  };
  const QString installer = TempPath(QStringLiteral("setup.exe"));
  WriteFile(installer, 64, 7);
  const QByteArray before = ReadAll(installer);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says.toStdString());
    WindowTest::TearDown();  // every case from a fresh window
    WindowTest::SetUp();
    Main()->archiveEdit->setText(c.archive);
    Main()->installerEdit->setText(installer);
    c.edit();
    Main()->statusLine->setText(QStringLiteral("上次的文字"));
    QString shown;
    ModalDriver box(
        [&](QWidget* w) {
          auto* b = qobject_cast<QMessageBox*>(w);
          shown = b->text();
          EXPECT_EQ(b->icon(), QMessageBox::Critical);
          EXPECT_EQ(b->windowTitle(), QStringLiteral("Tarvelo"));
          EXPECT_FALSE(Main()->createButton->isEnabled());
          QTest::mouseClick(b->button(QMessageBox::Ok), Qt::LeftButton);
        },
        [](QWidget* w) { return w->objectName() == QStringLiteral("ExceptionBox"); });
    ModalDriver finish([](QWidget*) { ADD_FAILURE() << "the finish dialog showed"; Finish()->reject(); }, IsFinish);
    QTest::mouseClick(Main()->createButton, Qt::LeftButton);
    ASSERT_TRUE(box.handled());
    EXPECT_TRUE(shown.contains(c.says)) << shown.toStdString();
    EXPECT_EQ(ReadAll(installer), before);
    EXPECT_TRUE(Main()->createButton->isEnabled());
    EXPECT_EQ(Main()->statusLine->text(), QStringLiteral("创建失败"));
    // The field to mend, shown on its page.
    EXPECT_EQ(Main()->focusWidget(), c.field());
    EXPECT_TRUE(c.field()->isVisible());
  }
}

TEST_F(WindowTest, InstallerOverItsOwnArchiveIsRefusedAndTheArchiveKept) {
  const QString archive = MakeArchive(dir_.path(), QStringLiteral("same.7z"), 10 * 1024);
  const QByteArray before = ReadAll(archive);
  Main()->archiveEdit->setText(archive);
  Main()->installerEdit->setText(archive);
  QString said;
  ModalDriver box([&](QWidget* w) {
    EXPECT_EQ(w->objectName(), QStringLiteral("ExceptionBox"));
    if (auto* b = qobject_cast<QMessageBox*>(w)) said = b->text();
    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
  });
  Main()->createButton->click();
  EXPECT_TRUE(said.contains(QStringLiteral("不能覆盖创建时要读取的文件"))) << said.toStdString();
  EXPECT_EQ(ReadAll(archive), before);
  EXPECT_TRUE(Main()->createButton->isEnabled());
}

// Closed during a run, the window asks: cancelled, nothing is written and the
// window closes; kept, the run ends as usual and the window stays.
TEST_F(WindowTest, ClosingTheWindowDuringARunAsksWhetherToCancel) {
  const QString archive = MakeArchive(dir_.path(), QStringLiteral("big.7z"), 600 * 1024);
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "kept");
    WindowTest::TearDown();
    WindowTest::SetUp();
    const QString installer = TempPath(cancel ? QStringLiteral("cancelled.exe") : QStringLiteral("kept.exe"));
    const auto names = [&] { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };
    QStringList expected = names();
    if (!cancel) expected << QFileInfo(installer).fileName();
    expected.sort();
    Main()->archiveEdit->setText(archive);
    Main()->installerEdit->setText(installer);
    bool finishShown = false;
    QString asked;
    ModalDriver question(
        [&](QWidget* w) {
          auto* box = qobject_cast<QMessageBox*>(w);
          asked = box->text();
          box->button(cancel ? QMessageBox::Yes : QMessageBox::No)->click();
        },
        [](QWidget* w) { return w->objectName() == QStringLiteral("CloseWhileRunningBox"); });
    ModalDriver finish([&](QWidget*) { finishShown = true; Finish()->reject(); }, IsFinish);
    // the close arrives in the first pump of the copy
    QTimer::singleShot(0, Main(), [] { Main()->close(); });
    Main()->createButton->click();
    EXPECT_TRUE(question.handled());
    EXPECT_TRUE(asked.contains(QStringLiteral("要取消创建并关闭窗口吗"))) << asked.toStdString();
    EXPECT_EQ(finishShown, !cancel);
    EXPECT_EQ(QFile::exists(installer), !cancel);
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(Main()->isVisible(), !cancel);
    if (!cancel) EXPECT_TRUE(ReadAll(installer).endsWith(ReadAll(archive)));
    EXPECT_FALSE(Main()->runProgress->isVisible());
    QFile::remove(installer);
  }
}

TEST_F(WindowTest, AboutBoxOpenedDuringTheCopyHoldsItUntilClosed) {
  const QString archive = MakeArchive(dir_.path(), QStringLiteral("held.7z"), 500 * 1024);
  const QString installer = TempPath(QStringLiteral("held.exe"));
  Main()->archiveEdit->setText(archive);
  Main()->installerEdit->setText(installer);
  QString statusWhileAbout;
  ModalDriver about(
      [&](QWidget*) {
        statusWhileAbout = Main()->statusLine->text();
        About()->okButton->click();
      },
      [](QWidget* w) { return w == About(); });
  ModalDriver finish([&](QWidget*) { Finish()->closeButton->click(); }, IsFinish);
  QTimer::singleShot(0, Main(), [] { Main()->aboutButton->click(); });
  Main()->createButton->click();
  EXPECT_TRUE(about.handled());
  EXPECT_TRUE(statusWhileAbout.startsWith(QStringLiteral("已转换")));
  EXPECT_TRUE(finish.handled());
  EXPECT_TRUE(ReadAll(installer).endsWith(ReadAll(archive)));
}

}  // namespace

namespace {

TEST_F(WindowTest, AnIconFileRunsTheUsersResourceEditorOnTheNewInstaller) {
  const QString archive = MakeArchive(dir_.path(), QStringLiteral("i.7z"), 50 * 1024);
  QDir(dir_.path()).mkpath(QStringLiteral("my tools"));
  const QString editor = TempPath(QStringLiteral("my tools/Res Hacker"));
  const QString log = TempPath(QStringLiteral("editor.log"));
  {
    QFile f(editor);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n").arg(log).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  const QString icon = TempPath(QStringLiteral("app icon.ico"));
  WriteIcon(icon);
  const QString installer = TempPath(QStringLiteral("setup 1.exe"));
  Main()->archiveEdit->setText(archive);
  Main()->installerEdit->setText(installer);
  Main()->iconEdit->setText(icon);
  Main()->editorEdit->setText(editor);
  StatusLog status;
  status.Attach();
  QString statusWhileOpen;
  ModalDriver finish([&](QWidget*) {
    statusWhileOpen = Main()->statusLine->text();
    Finish()->closeButton->click();
  }, [](QWidget* w) { return w == Finish(); });
  Main()->createButton->click();
  ASSERT_TRUE(finish.handled());
  EXPECT_EQ(statusWhileOpen, QStringLiteral("结束生成"));
  // the icon step's texts after the copy's, then the window's own end
  ASSERT_GE(status.texts.size(), 3);
  EXPECT_EQ(status.texts.mid(status.texts.size() - 3),
            QStringList({QStringLiteral("开始修改图标"), QStringLiteral("结束生成"), QStringLiteral("结束生成")}));
  for (int waited = 0; waited < 5000 && !ReadAll(log).endsWith('\n'); waited += 20) QTest::qWait(20);
  const QStringList args = QString::fromUtf8(ReadAll(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(args.size(), 2);
  EXPECT_EQ(args[0], QStringLiteral("-addoverwrite"));
  // the editor works on the installer before it takes its place: in a
  // temporary folder beside it, gone afterwards
  const QStringList parts = args[1].split(QLatin1Char(','));
  ASSERT_EQ(parts.size(), 6);
  EXPECT_EQ(parts[0], parts[1]);
  EXPECT_EQ(QFileInfo(QFileInfo(parts[0]).path()).path(), dir_.path());
  EXPECT_TRUE(QFileInfo(parts[0]).path().startsWith(TempPath(QStringLiteral(".setup 1.exe.tarvelo-"))));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(parts[0]).path()));
  EXPECT_EQ(parts.mid(2), QStringList({icon, QStringLiteral("IconGroup"), QStringLiteral("101"), QStringLiteral("0")}));
  EXPECT_TRUE(ReadAll(installer).startsWith("MZ"));
}

TEST(WholeProgram, ClosingDuringTheCopyAndCancellingEndsTheProgram) {
  QTemporaryDir dir;
  const QString archive = MakeArchive(dir.path(), QStringLiteral("p.7z"), 600 * 1024);
  const QString installer = dir.filePath(QStringLiteral("p.exe"));
  const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  bool asked = false;
  ModalDriver cancel(
      [&](QWidget* w) {
        asked = true;
        qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click();
      },
      [](QWidget* w) { return w->objectName() == QStringLiteral("CloseWhileRunningBox"); });
  const int rc = tarvelo::ui::Run(App(), [&] {
    tarvelo::ui::CreateWindows();
    Main()->archiveEdit->setText(archive);
    Main()->installerEdit->setText(installer);
    QObject::connect(Main()->statusLine, &tarvelo::ui::StatusLine::textSet, Main(), [](const QString& t) {
      if (t.startsWith(QStringLiteral("已转换"))) Main()->close();  // the user closes the window mid-copy
    });
    QTimer::singleShot(0, Main(), [] { Main()->createButton->click(); });
  });
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(QFile::exists(installer));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

}  // namespace
