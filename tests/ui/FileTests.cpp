// Choosing files: the proposal of the installer path, the four file dialogs
// and the file drops.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include <QFile>

#include "UiTestSupport.h"

namespace {

struct ProposeCase {
  const char* archive;
  const char* installer;
};

TEST(ProposeSfxFile, ReplacesTheLastThreeCharacters) {
  const ProposeCase cases[] = {
      {"D:\\pack\\app.7z", "D:\\pack\\app.exe"},
      {"D:\\pack\\APP.7Z", "D:\\pack\\APP.exe"},
      {"D:\\pack\\data.zip", "D:\\pack\\data..exe"},
      {"D:\\pack", "D:\\p.exe"},
      {"/home/u/文件包.7z", "/home/u/文件包.exe"},
      {"/home/u/压缩包", "/home/u/.exe"},
      {"abc", ".exe"},
      {"ab", "ab.exe"},
      {"", ".exe"},
      {"x\xF0\x9F\x93\xA6\xF0\x9F\x93\xA6\xF0\x9F\x93\xA6", "x.exe"},  // three characters outside the BMP
  };
  for (const ProposeCase& c : cases)
    EXPECT_EQ(MainWindow::ProposeSfxFile(QString::fromUtf8(c.archive)), QString::fromUtf8(c.installer)) << c.archive;
}

// Sends a drag and a drop as the window system would; whether they were taken.
bool Drop(QWidget* target, QMimeData* mime) {
  QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(4, 4), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

bool DropFiles(QWidget* target, const QStringList& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  mime.setUrls(urls);
  mime.setText(paths.join(QLatin1Char('\n')));
  return Drop(target, &mime);
}

TEST_F(WindowTest, ArchiveDropTakesTheFirstPathAndProposesTheInstaller) {
  EXPECT_TRUE(DropFiles(Main()->archiveEdit, {"/data/pack/one.7z", "/data/pack/two.7z", "/data/three.7z"}));
  EXPECT_EQ(Main()->archiveEdit->text(), QStringLiteral("/data/pack/one.7z"));
  EXPECT_EQ(Main()->installerEdit->text(), QStringLiteral("/data/pack/one.exe"));
  // a folder or another kind of file is taken like any path
  EXPECT_TRUE(DropFiles(Main()->archiveEdit, {"/data/pack"}));
  EXPECT_EQ(Main()->installerEdit->text(), QStringLiteral("/data/p.exe"));
  // onto the "..." button of the field as well
  EXPECT_TRUE(DropFiles(Main()->archiveEdit->button(), {"/data/data.zip"}));
  EXPECT_EQ(Main()->archiveEdit->text(), QStringLiteral("/data/data.zip"));
  EXPECT_EQ(Main()->installerEdit->text(), QStringLiteral("/data/data..exe"));
}

TEST_F(WindowTest, AProjectDroppedOnTheProjectPageOpens) {
  const QString project = TempPath(QStringLiteral("dropped.json"));
  QFile f(project);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"Title": "dropped", "Display": false})");
  f.close();
  Main()->pages->setCurrentWidget(Main()->projectPage);
  EXPECT_TRUE(DropFiles(Main()->recentProjectsList->viewport(), {project}));
  EXPECT_EQ(Main()->titleEdit->text(), QStringLiteral("dropped"));
  EXPECT_FALSE(Main()->showDetailsCheck->isChecked());
  EXPECT_EQ(Main()->ProjectPath(), project);
  EXPECT_EQ(Main()->windowTitle(), QStringLiteral("dropped.json[*] - Tarvelo"));
}

TEST_F(WindowTest, IconAndEditorDropsTakeTheFirstPathOnly) {
  EXPECT_TRUE(DropFiles(Main()->iconEdit, {"/i/a.ico", "/i/b.ico"}));
  EXPECT_EQ(Main()->iconEdit->text(), QStringLiteral("/i/a.ico"));
  EXPECT_TRUE(DropFiles(Main()->editorEdit, {"/r/ResHacker.exe", "/r/x.exe"}));
  EXPECT_EQ(Main()->editorEdit->text(), QStringLiteral("/r/ResHacker.exe"));
  EXPECT_EQ(Main()->installerEdit->text(), QString());
  EXPECT_EQ(Main()->archiveEdit->text(), QString());
}

TEST_F(WindowTest, EveryOtherPlaceRefusesDrops) {
  // The project page takes a dropped project file.
  const QList<QWidget*> takers = {Main()->archiveEdit, Main()->iconEdit, Main()->editorEdit,
                                  Main()->projectPage};
  auto takes = [&](QWidget* w) {
    for (QWidget* t : takers)
      if (w == t || t->isAncestorOf(w)) return true;
    return false;
  };
  QList<QWidget*> all = Main()->findChildren<QWidget*>();
  all << Main();
  int refused = 0;
  for (QWidget* w : all) {
    if (takes(w)) continue;
    EXPECT_FALSE(w->acceptDrops()) << w->metaObject()->className() << " " << w->objectName().toStdString();
    ++refused;
  }
  EXPECT_GT(refused, 100);
  // and a real drop is not delivered there
  for (QWidget* w : {static_cast<QWidget*>(Main()->installerEdit), static_cast<QWidget*>(Main()->titleEdit),
                     static_cast<QWidget*>(Main()->runProgramsMemo->viewport()), static_cast<QWidget*>(Main())}) {
    EXPECT_FALSE(DropFiles(w, {"/data/x.7z"})) << w->objectName().toStdString();
  }
  EXPECT_EQ(Main()->installerEdit->text(), QString());
  EXPECT_EQ(Main()->runProgramsMemo->toPlainText(), QString());
  // the drop fields take files, not dragged text
  QMimeData text;
  text.setText(QStringLiteral("/data/y.7z"));
  EXPECT_FALSE(Drop(Main()->archiveEdit, &text));
  EXPECT_EQ(Main()->archiveEdit->text(), QString());
}

QFileDialog* AsFileDialog(QWidget* w) { return qobject_cast<QFileDialog*>(w); }
bool IsFileDialog(QWidget* w) { return AsFileDialog(w) != nullptr; }

struct DialogCase {
  const char* name;
  QString filter;
  QFileDialog::FileMode mode;
  QFileDialog::AcceptMode accept;
};

TEST_F(WindowTest, FileDialogsCarryTheirFiltersAndOptions) {
  const DialogCase cases[] = {
      {"archiveDialog", QStringLiteral("7z 文件 (*.7z)"), QFileDialog::ExistingFile, QFileDialog::AcceptOpen},
      {"installerDialog", QStringLiteral("7z SFX 文件 (*.exe)"), QFileDialog::AnyFile, QFileDialog::AcceptSave},
      {"iconDialog", QStringLiteral("图标文件 (*.ico)"), QFileDialog::AnyFile, QFileDialog::AcceptOpen},
      {"editorDialog", QStringLiteral("EXE 文件 (*.exe)"), QFileDialog::ExistingFile, QFileDialog::AcceptOpen},
  };
  for (const DialogCase& c : cases) {
    auto* d = Main()->findChild<QFileDialog*>(QString::fromLatin1(c.name));
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_EQ(d->nameFilters(), QStringList{c.filter}) << c.name;
    EXPECT_EQ(d->fileMode(), c.mode) << c.name;
    EXPECT_EQ(d->acceptMode(), c.accept) << c.name;
    EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite)) << c.name;
    EXPECT_EQ(d->defaultSuffix(), QString()) << c.name;
  }
}

TEST_F(WindowTest, ArchiveDialogFillsBothFieldsAndRemembersTheChoice) {
  const QString archive = TempPath(QStringLiteral("app.7z"));
  WriteFile(archive, 10);
  Main()->installerEdit->setText(QStringLiteral("/typed/before.exe"));
  QString title;
  ModalDriver pick(
      [&](QWidget* w) {
        title = w->windowTitle();
        TypeAndAccept(w, archive);
      },
      IsFileDialog);
  QTest::mouseClick(Main()->archiveEdit->button(), Qt::LeftButton);
  ASSERT_TRUE(pick.handled());
  EXPECT_EQ(Main()->archiveEdit->text(), archive);
  EXPECT_EQ(Main()->installerEdit->text(), TempPath(QStringLiteral("app.exe")));
  EXPECT_EQ(title, QStringLiteral("打开"));  // Qt's own texts in Chinese

  // F4 opens it again, starting from the last choice; cancel changes nothing
  Main()->installerEdit->setText(QStringLiteral("/typed/after.exe"));
  QString proposed;
  ModalDriver cancel(
      [&](QWidget* w) {
        proposed = AsFileDialog(w)->selectedFiles().value(0);
        AsFileDialog(w)->reject();
      },
      IsFileDialog);
  Main()->archiveEdit->setFocus();
  QTest::keyClick(Main()->archiveEdit, Qt::Key_F4);
  ASSERT_TRUE(cancel.handled());
  EXPECT_EQ(proposed, archive);
  EXPECT_EQ(Main()->archiveEdit->text(), archive);
  EXPECT_EQ(Main()->installerEdit->text(), QStringLiteral("/typed/after.exe"));
}

TEST_F(WindowTest, ArchiveDialogRefusesAMissingFile) {
  bool stillOpen = false;
  // the toolkit may say why; that box is closed
  ModalDriver warning([](QWidget* w) { qobject_cast<QMessageBox*>(w)->accept(); },
                      [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; });
  ModalDriver pick(
      [&](QWidget* w) {
        TypeAndAccept(w, TempPath(QStringLiteral("missing.7z")));  // refused
        stillOpen = w->isVisible();
        AsFileDialog(w)->reject();
      },
      IsFileDialog);
  Main()->ChooseArchive();
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(Main()->archiveEdit->text(), QString());
  EXPECT_EQ(Main()->installerEdit->text(), QString());
}

TEST_F(WindowTest, SaveDialogProposesTestInHomeAndAddsNoSuffix) {
  QString proposed;
  const QString existing = TempPath(QStringLiteral("old.exe"));
  WriteFile(existing, 3);
  ModalDriver first(
      [&](QWidget* w) {
        proposed = AsFileDialog(w)->selectedFiles().value(0);
        AsFileDialog(w)->setDirectory(dir_.path());
        TypeAndAccept(w, QStringLiteral("setup"));
      },
      IsFileDialog);
  Main()->ChooseInstaller();
  EXPECT_EQ(proposed, QDir::home().filePath(QStringLiteral("Test")));
  EXPECT_EQ(Main()->installerEdit->text(), TempPath(QStringLiteral("setup")));

  // an existing file is taken without a question
  ModalDriver overwrite(
      [&](QWidget* w) {
        proposed = AsFileDialog(w)->selectedFiles().value(0);
        TypeAndAccept(w, existing);
      },
      IsFileDialog);
  ModalDriver noQuestion([](QWidget* w) {
    ADD_FAILURE() << "asked before overwriting";
    qobject_cast<QDialog*>(w)->accept();
  }, [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; });
  Main()->ChooseInstaller();
  EXPECT_EQ(proposed, TempPath(QStringLiteral("setup")));
  EXPECT_EQ(Main()->installerEdit->text(), existing);
  EXPECT_EQ(ReadAll(existing).size(), 3);
}

TEST_F(WindowTest, IconDialogTakesANameThatDoesNotExist) {
  const QString icon = TempPath(QStringLiteral("new icon.ico"));
  ModalDriver pick(
      [&](QWidget* w) {
        TypeAndAccept(w, icon);
      },
      IsFileDialog);
  QTest::mouseClick(Main()->iconEdit->button(), Qt::LeftButton);
  EXPECT_EQ(Main()->iconEdit->text(), icon);
  EXPECT_FALSE(QFileInfo::exists(icon));
}

TEST_F(WindowTest, EditorDialogSetsItsFieldOnlyWhenAccepted) {
  const QString editor = TempPath(QStringLiteral("rh.exe"));
  WriteFile(editor, 2);
  ModalDriver cancel([](QWidget* w) { AsFileDialog(w)->reject(); }, IsFileDialog);
  Main()->ChooseEditor();
  EXPECT_TRUE(cancel.handled());
  EXPECT_EQ(Main()->editorEdit->text(), QString());
  ModalDriver pick(
      [&](QWidget* w) {
        TypeAndAccept(w, editor);
      },
      IsFileDialog);
  Main()->ChooseEditor();
  EXPECT_EQ(Main()->editorEdit->text(), editor);
}

}  // namespace
