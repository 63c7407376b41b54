// The create command refuses, reports and keeps: every check before the
// output is opened, the installer made beside its place and renamed in, each
// failure in the error box and on the status line, the focus back on 开始创建.
#include "pipeline/Preflight.h"
// the tests
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "TestKit.h"
#include "UiTestSupport.h"

namespace {

bool IsFinish(QWidget* w) { return w == Finish(); }
bool IsBox(QWidget* w) { return w->objectName() == QStringLiteral("ExceptionBox"); }

// Every name in the folder, hidden ones too, with each file's bytes.
QMap<QString, QByteArray> Snapshot(const QString& dir) {
  QMap<QString, QByteArray> all;
  for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    all.insert(f.fileName(), f.isFile() ? ReadAll(f.filePath()) : QByteArray("<not a file>"));
  return all;
}

// Presses 开始创建 and takes the error box that must follow: its text, after
// checking that it is the window's.
QString CreateAndReadTheBox() {
  QString text;
  ModalDriver box(
      [&](QWidget* w) {
        auto* b = qobject_cast<QMessageBox*>(w);
        text = b->text();
        EXPECT_EQ(b->icon(), QMessageBox::Critical);
        EXPECT_EQ(b->windowTitle(), Main()->windowTitle());
        EXPECT_EQ(Main()->statusLine->text(), QStringLiteral("创建失败"));  // said before the box is read
        QTest::keyClick(b, Qt::Key_Return);
      },
      IsBox);
  ModalDriver finish([](QWidget*) { ADD_FAILURE() << "the finish dialog showed"; Finish()->reject(); }, IsFinish);
  Main()->createButton->setFocus();
  QTest::keyClick(Main()->createButton, Qt::Key_Return);
  EXPECT_TRUE(box.handled()) << "no error box";
  return text;
}

TEST_F(WindowTest, EveryRefusedRequestSaysWhyAndTouchesNoFile) {
  const QString work = TempPath(QStringLiteral("work"));
  QDir().mkpath(work);
  const QString archive = MakeArchive(work, QStringLiteral("app.7z"), 5000);
  const QString installer = work + QStringLiteral("/setup.exe");
  WriteFile(installer, 96611, 3);  // an installer from an earlier run
  const QString icon = work + QStringLiteral("/app.ico");
  WriteIcon(icon);
  const QString notIcon = work + QStringLiteral("/picture.ico");
  WriteFile(notIcon, 500);
  const QString unreadable = work + QStringLiteral("/locked.7z");
  QFile::copy(archive, unreadable);
  QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
  const QString readOnly = TempPath(QStringLiteral("readonly"));
  QDir().mkpath(readOnly);
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const bool root = geteuid() == 0;  // root reads and writes past the permissions

  struct Case {
    const char* what;
    QString archive, installer, icon, editor;
    QStringList says;  // the reason and the file it names
    QWidget* field;    // where the focus goes: the field to mend
  };
  QWidget* const archiveField = Main()->archiveEdit;
  QWidget* const output = Main()->installerEdit;
  QWidget* const iconField = Main()->iconEdit;
  const QString missing = work + QStringLiteral("/mistyped.7z");
  const QList<Case> cases = {
      {"a mistyped archive", missing, installer, {}, {}, {QStringLiteral("7z 压缩文件不存在"), missing}, archiveField},
      {"no archive", {}, installer, {}, {}, {QStringLiteral("请先选择 7z 压缩文件")}, archiveField},
      // A folder is packed as a folder; the installer cannot go inside it.
      {"a folder holding the installer", work, installer, {}, {}, {QStringLiteral("不能放在要打包的文件夹"), work}, output},
      {"no installer path", archive, {}, {}, {}, {QStringLiteral("请先填写自解压文件的路径")}, output},
      {"a missing output folder", archive, work + QStringLiteral("/no such/setup.exe"), {}, {},
       {QStringLiteral("文件夹不存在"), work + QStringLiteral("/no such")}, output},
      {"a folder for an installer", archive, work, {}, {}, {QStringLiteral("自解压文件的路径不是普通文件"), work}, output},
      {"the archive as the installer", archive, archive, {}, {}, {QStringLiteral("不能覆盖"), archive}, output},
      {"the icon as the installer", archive, icon, icon, {}, {QStringLiteral("不能覆盖"), icon}, output},
      {"a missing icon", archive, installer, work + QStringLiteral("/gone.ico"), {},
       {QStringLiteral("图标文件不存在"), work + QStringLiteral("/gone.ico")}, iconField},
      {"a file that is no icon", archive, installer, notIcon, {}, {QStringLiteral("不是图标文件"), notIcon}, iconField},
      {"a named editor that is not there", archive, installer, icon, work + QStringLiteral("/ResHacker.exe"),
       {QStringLiteral("ResHacker不存在"), work + QStringLiteral("/ResHacker.exe")}, Main()->editorEdit},
  };
  QList<Case> all = cases;
  if (!root) {
    all << Case{"an unreadable archive", unreadable, installer, {}, {},
                {QStringLiteral("无法读取7z 压缩文件"), unreadable, QStringLiteral("没有权限")}, archiveField};
    all << Case{"a folder that cannot be written", archive, readOnly + QStringLiteral("/setup.exe"), {}, {},
                {QStringLiteral("无法在这个文件夹中写入"), readOnly, QStringLiteral("没有权限")}, output};
  }
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    const auto before = Snapshot(work);
    const auto beforeReadOnly = Snapshot(readOnly);
    Main()->archiveEdit->setText(c.archive);
    Main()->installerEdit->setText(c.installer);
    Main()->iconEdit->setText(c.icon);
    Main()->editorEdit->setText(c.editor);
    const QString said = CreateAndReadTheBox();
    for (const QString& s : c.says) EXPECT_TRUE(said.contains(s)) << said.toStdString() << "\n lacks " << s.toStdString();
    EXPECT_EQ(Snapshot(work), before);
    EXPECT_EQ(Snapshot(readOnly), beforeReadOnly);
    EXPECT_EQ(Main()->statusLine->text(), QStringLiteral("创建失败"));
    EXPECT_TRUE(Main()->createButton->isEnabled());
    EXPECT_EQ(Main()->focusWidget(), c.field) << Main()->focusWidget()->objectName().toStdString();
    EXPECT_FALSE(said.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,} [a-z]{2,}")))) << said.toStdString();
  }
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A full disk halfway through the archive: the file size limit makes the
// write fail as a full disk does.
TEST_F(WindowTest, AFailureWhileWritingLeavesThePreviousInstallerAsItWas) {
  ReplaceAgreed replace;  // the earlier installer is there: the window asks first
  const QString archive = MakeArchive(dir_.path(), QStringLiteral("big.7z"), 900 * 1024);
  const QString installer = TempPath(QStringLiteral("setup.exe"));
  WriteFile(installer, 96611, 9);
  const auto before = Snapshot(dir_.path());
  Main()->archiveEdit->setText(archive);
  Main()->installerEdit->setText(installer);

  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 400 * 1024;
  auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const QString said = CreateAndReadTheBox();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_TRUE(said.contains(QStringLiteral("无法写入自解压文件"))) << said.toStdString();
  EXPECT_TRUE(said.contains(installer)) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("原有的文件保持不变"))) << said.toStdString();
  EXPECT_EQ(Snapshot(dir_.path()), before);  // nor is a temporary file left
  EXPECT_EQ(Main()->statusLine->text(), QStringLiteral("创建失败"));
}

// An editor that writes what it was given and ends as told.
QString WriteEditor(const QString& path, const QString& log, const QString& end) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\necho 'cannot load the icon' >&2\n%2\n").arg(log, end).toUtf8());
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

TEST_F(WindowTest, AnEditorThatFailsIsReportedAndNothingIsReplaced) {
  ReplaceAgreed replace;  // the earlier installer is there: the window asks first
  const QString archive = MakeArchive(dir_.path(), QStringLiteral("i.7z"), 20 * 1024);
  const QString icon = TempPath(QStringLiteral("app.ico"));
  WriteIcon(icon);
  const QString installer = TempPath(QStringLiteral("setup.exe"));
  WriteFile(installer, 1000, 5);
  const QString log = TempPath(QStringLiteral("editor.log"));
  Main()->archiveEdit->setText(archive);
  Main()->installerEdit->setText(installer);
  Main()->iconEdit->setText(icon);
  for (const QString& end : {QStringLiteral("exit 3"), QStringLiteral("kill -9 $$")}) {
    SCOPED_TRACE(end.toStdString());
    QFile::remove(log);
    Main()->editorEdit->setText(WriteEditor(TempPath(QStringLiteral("editor")), log, end));
    const auto before = Snapshot(dir_.path());
    const QString said = CreateAndReadTheBox();
    EXPECT_TRUE(QFileInfo::exists(log)) << "the editor did not run";
    EXPECT_TRUE(said.contains(QStringLiteral("无法修改图标"))) << said.toStdString();
    EXPECT_TRUE(said.contains(icon)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("原有的文件保持不变"))) << said.toStdString();
    auto after = Snapshot(dir_.path());
    after.remove(QStringLiteral("editor.log"));
    auto was = before;
    was.remove(QStringLiteral("editor.log"));
    EXPECT_EQ(after, was);
    EXPECT_EQ(Main()->statusLine->text(), QStringLiteral("创建失败"));
  }
  // one that succeeds: the finish dialog, and the status says it is done
  Main()->editorEdit->setText(WriteEditor(TempPath(QStringLiteral("editor")), log, QStringLiteral("exit 0")));
  QString status;
  ModalDriver finish([&](QWidget*) { status = Main()->statusLine->text(); Finish()->closeButton->click(); }, IsFinish);
  Main()->createButton->click();
  EXPECT_TRUE(finish.handled());
  EXPECT_EQ(status, QStringLiteral("结束生成"));
  EXPECT_TRUE(ReadAll(installer).endsWith(ReadAll(archive)));
}

TEST_F(WindowTest, AfterARunEnterCreatesAgain) {
  ReplaceAgreed replace;  // the earlier installer is there: the window asks first
  Main()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Main()));
  const QString archive = MakeArchive(dir_.path(), QStringLiteral("e.7z"), 300 * 1024);
  const QString installer = TempPath(QStringLiteral("e.exe"));
  Main()->archiveEdit->setText(archive);
  Main()->installerEdit->setText(installer);
  int finished = 0;
  Main()->createButton->setFocus();
  for (int run = 0; run < 2; ++run) {
    ModalDriver finish([&](QWidget*) { ++finished; QTest::keyClick(Finish()->closeButton, Qt::Key_Return); }, IsFinish);
    ModalDriver about([](QWidget*) { ADD_FAILURE() << "the About box opened"; About()->reject(); },
                      [](QWidget* w) { return w == About(); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // the window system gives the main window back its activation
    QTest::qWaitFor([] { return QApplication::activeWindow() == Main(); }, 2000);
    QWidget* f = QApplication::focusWidget();
    EXPECT_EQ(f, Main()->createButton) << "after run " << run << ": " << (f ? f->objectName().toStdString() : "none")
                                     << " in " << (f ? f->window()->objectName().toStdString() : "");
  }
  EXPECT_EQ(finished, 1 + 1);
  EXPECT_EQ(replace.asked(), 1);  // the second run replaced the first one's installer
}

// Read as the icon step reads it: the directory, and the images it lists within the file.
TEST(Preflight, AnIconIsKnownByItsDirectoryAndImages) {
  testkit::ScratchDir dir;
  const std::string one("\0\0\1\0\1\0", 6), none("\0\0\1\0\0\0", 6), cursor("\0\0\2\0\1\0", 6);
  const struct {
    const char* what;
    std::string bytes;
    bool icon;
  } cases[] = {
      {"no room for its entry", one + std::string(15, '\0'), false},
      {"no image", none + std::string(94, '\0'), false},
      {"a cursor", cursor + std::string(94, '\0'), false},
      {"a program", std::string("MZ\x90\0\3\0", 6) + std::string(94, '\0'), false},
      {"three bytes", std::string("\0\0\1", 3), false},
      {"an entry whose image lies outside the file", one + std::string(16, '\0'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "i.ico";
    testkit::WriteFile(path, c.bytes);
    tarvelo::pipeline::BuildRequest r;
    r.settings.IconFileName = path;
    r.language = tarvelo::Language::Chinese;
    bool refused = false;
    const tarvelo::pipeline::PreflightResult checked = tarvelo::pipeline::Preflight(r);
    for (const auto& p : checked.problems.List())
      if (p.field == tarvelo::pipeline::Field::Icon) refused = p.message.find("不是图标文件") != std::string::npos;
    EXPECT_EQ(refused, !c.icon);
  }
  const std::string good = dir / "good.ico";
  WriteIcon(QString::fromStdString(good));
  tarvelo::pipeline::BuildRequest r;
  r.settings.IconFileName = good;
  const tarvelo::pipeline::PreflightResult checked = tarvelo::pipeline::Preflight(r);
  for (const auto& p : checked.problems.List()) EXPECT_NE(p.field, tarvelo::pipeline::Field::Icon);
}

}  // namespace
