// Creates the program's windows as the program does, and writes PNG pictures
// of the three pages, a shortcut page, the project and signing pages and a
// run's bar (with the title drawn above), the finish dialog (and with a long
// path), two error boxes (one problem, every problem of a request) and the
// About box into the directory given. Run by scripts/ui-screens.sh under Xvfb.
#include "pipeline/Preflight.h"
// the windows
#include <QCoreApplication>
#include <QDir>
#include <QFile>  // a developer's tool, never installed: Qt's file calls do
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "config/CodePage.h"
#include "ui/AboutDialog.h"
#include "ui/Application.h"
#include "ui/FinishDialog.h"
#include "ui/MainWindow.h"

using namespace tarvelo::ui;

namespace {

bool Save(QWidget* w, const QDir& out, const char* name) {
  QApplication::processEvents();
  const QString path = out.filePath(QString::fromLatin1(name));
  const bool ok = w->grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

// The window with its title drawn above it: Xvfb has no window manager to draw one.
bool SaveWithTitle(QWidget* w, const QDir& out, const char* name) {
  QApplication::processEvents();
  const QPixmap body = w->grab();
  const int bar = 24;
  QPixmap all(body.width(), body.height() + bar);
  all.fill(QColor(0x3c, 0x3c, 0x3c));
  QPainter p(&all);
  p.setPen(Qt::white);
  QString title = w->windowTitle();
  title.replace(QStringLiteral("[*]"), w->isWindowModified() ? QStringLiteral("*") : QString());
  p.drawText(QRect(0, 0, body.width(), bar), Qt::AlignCenter, title);
  p.drawPixmap(0, bar, body);
  p.end();
  const QString path = out.filePath(QString::fromLatin1(name));
  const bool ok = all.save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // The recent projects of the pictures stay out of the user's own list.
  QTemporaryDir scratch;
  qputenv("XDG_CONFIG_HOME", scratch.path().toLocal8Bit());
  Application app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarvelo-screens <directory>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  app.Initialize();
  CreateWindows();
  Windows().main->show();
  bool ok = true;
  QTimer::singleShot(200, [&] {
    const QString home = QDir::homePath();
    Windows().main->archiveEdit->setText(home + QStringLiteral("/发布/app-1.0.7z"));
    Windows().main->installerEdit->setText(MainWindow::ProposeSfxFile(Windows().main->archiveEdit->text()));
    Windows().main->statusLine->setText(QCoreApplication::translate("MainWindow", "已转换") + QStringLiteral("52428K"));
    ok &= Save(Windows().main, out, "main-basic.png");
    Windows().main->pages->setCurrentIndex(1);
    ok &= Save(Windows().main, out, "main-texts.png");
    Windows().main->pages->setCurrentIndex(2);
    ok &= Save(Windows().main, out, "main-other.png");
    auto& slot = Windows().main->shortcuts[1];
    Windows().main->shortcutPages->setCurrentIndex(1);
    slot.folder->setCurrentIndex(3);  // the longest item, 开始菜单启动项
    slot.target->setEditText(QStringLiteral("%T\\app.exe"));
    slot.subfolder->setText(QStringLiteral("我的程序"));
    slot.name->setText(QStringLiteral("我的程序"));
    slot.workingDir->setText(QStringLiteral("%T"));
    ok &= Save(Windows().main, out, "main-shortcut2.png");

    // The project page with a saved project, a version, a changed field.
    const char* const version[] = {"App", "1.0.7", "1.0.7.0", "示例公司", "App 安装程序", "© 2026 示例公司", "app-1.0-setup.exe"};
    for (std::size_t i = 0; i < Windows().main->versionEdits.size(); ++i) Windows().main->versionEdits[i]->setText(QString::fromUtf8(version[i]));
    Windows().main->SaveProject(scratch.filePath(QStringLiteral("app.tarvelo.json")));
    Windows().main->certificateEdit->setText(home + QStringLiteral("/keys/release.p12"));
    Windows().main->passwordFileEdit->setText(home + QStringLiteral("/keys/release.pass"));
    Windows().main->timestampUrlsMemo->setPlainText(QStringLiteral("http://timestamp.digicert.com\nhttp://timestamp.sectigo.com"));
    Windows().main->pages->setCurrentWidget(Windows().main->projectPage);
    ok &= SaveWithTitle(Windows().main, out, "main-project.png");
    Windows().main->pages->setCurrentWidget(Windows().main->signingPage);
    ok &= SaveWithTitle(Windows().main, out, "main-signing.png");
    // A run: the bar across its steps (here halfway through packing a folder) and 取消.
    Windows().main->pages->setCurrentIndex(0);
    Windows().main->runProgress->setRange(0, 300);
    Windows().main->runProgress->setValue(50);
    Windows().main->runProgress->show();
    Windows().main->cancelRunButton->show();
    Windows().main->createButton->setEnabled(false);
    Windows().main->statusLine->setText(QCoreApplication::translate("MainWindow", "已转换") + QStringLiteral("52428K"));
    ok &= SaveWithTitle(Windows().main, out, "main-progress.png");
    Windows().main->runProgress->hide();
    Windows().main->cancelRunButton->hide();
    Windows().main->createButton->setEnabled(true);
    Windows().main->pages->setCurrentIndex(0);

    Windows().finish->SetSfxFileName(Windows().main->installerEdit->text());
    Windows().finish->show();
    ok &= Save(Windows().finish, out, "finish.png");
    // a path wider than the box loses its middle, never the file name
    Windows().finish->SetSfxFileName(home + QStringLiteral("/工作/客户项目/2024 年度/正式发布版本/安装程序/app-1.0-安装程序.exe"));
    ok &= Save(Windows().finish, out, "finish-long-path.png");
    Windows().finish->hide();

    // The one error box of a request the pre-flight refuses.
    auto refusal = [&](const tarvelo::pipeline::BuildRequest& request, const char* name) {
      const tarvelo::pipeline::PreflightResult checked = tarvelo::pipeline::Preflight(request);
      QMessageBox box(QMessageBox::Critical, Windows().main->windowTitle(), MainWindow::ProblemText(checked.problems),
                      QMessageBox::Ok, Windows().main);
      box.show();
      ok &= Save(&box, out, name);
      box.hide();
    };
    // a mistyped archive: refused before the installer is touched
    tarvelo::pipeline::BuildRequest request = Windows().main->ReadRequest();
    request.settings.ArchiveFile =
        tarvelo::AnsiCodePage().FromUtf8((home + QStringLiteral("/发布/app-1.O.7z")).toStdString());
    request.settings.SfxFile = tarvelo::AnsiCodePage().FromUtf8((home + QStringLiteral("/app-1.0.exe")).toStdString());
    refusal(request, "error-missing-archive.png");
    // every problem of one request in one box: the archive, the output's
    // folder and a picture named .ico
    const QString picture = QDir::temp().filePath(QStringLiteral("图标.ico"));
    QFile::remove(picture);
    QFile::copy(out.filePath(QStringLiteral("about.png")), picture);
    request.settings.SfxFile =
        tarvelo::AnsiCodePage().FromUtf8((home + QStringLiteral("/发布/输出/app-1.0.exe")).toStdString());
    request.settings.IconFileName = tarvelo::AnsiCodePage().FromUtf8(picture.toStdString());
    refusal(request, "error-every-problem.png");
    QFile::remove(picture);
    QFile::copy(out.filePath(QStringLiteral("about.png")), picture);
    request.settings.SfxFile =
        tarvelo::AnsiCodePage().FromUtf8((home + QStringLiteral("/发布/输出/app-1.0.exe")).toStdString());
    request.settings.IconFileName = tarvelo::AnsiCodePage().FromUtf8(picture.toStdString());
    {
      const tarvelo::pipeline::PreflightResult checked = tarvelo::pipeline::Preflight(request);
      QMessageBox box(QMessageBox::Critical, Windows().main->windowTitle(), MainWindow::ProblemText(checked.problems),
                      QMessageBox::Ok, Windows().main);
      box.show();
      ok &= Save(&box, out, "error-every-problem.png");
      box.hide();
    }
    QFile::remove(picture);
    Windows().about->show();
    ok &= Save(Windows().about, out, "about.png");
    Windows().about->hide();
    Windows().main->close();
  });
  app.exec();
  DestroyWindows();
  return ok ? 0 : 1;
}
