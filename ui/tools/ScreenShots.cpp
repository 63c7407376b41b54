// Creates the program's windows as the program does, and writes PNG pictures
// of the three pages, a shortcut page, the project and signing pages and a
// run's bar (with the title drawn above), the finish dialog (and with a long
// path), two error boxes (one problem, every problem of a request) and the
// About box into the directory given. Run by scripts/ui-screens.sh under Xvfb.
// Before Qt's headers: its `slots` keyword would break a member of that name.
#include "pipeline/Preflight.h"
// the windows
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "config/CodePage.h"
#include "ui/ABOUT.h"
#include "ui/Application.h"
#include "ui/CodeFrmFinish.h"
#include "ui/CodeFrmMain.h"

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
  TApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarvelo-screens <directory>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  app.Initialize();
  CreateForms();
  FrmMain->show();
  bool ok = true;
  QTimer::singleShot(200, [&] {
    const QString home = QDir::homePath();
    FrmMain->Edt7zfilename->setText(home + QStringLiteral("/发布/app-1.0.7z"));
    FrmMain->EdtSfxFile->setText(TFrmMain::ProposeSfxFile(FrmMain->Edt7zfilename->text()));
    FrmMain->RzStatusBar1->setText(QCoreApplication::translate("TFrmMain", "已转换") + QStringLiteral("52428K"));
    ok &= Save(FrmMain, out, "main-basic.png");
    FrmMain->RzPageControl1->setCurrentIndex(1);
    ok &= Save(FrmMain, out, "main-texts.png");
    FrmMain->RzPageControl1->setCurrentIndex(2);
    ok &= Save(FrmMain, out, "main-other.png");
    auto& slot = FrmMain->Shortcut[1];
    FrmMain->tabsheet9->setCurrentIndex(1);
    slot.CbxDestDirTYpe->setCurrentIndex(3);  // the longest item, 开始菜单启动项
    slot.CombxSrcFile->setEditText(QStringLiteral("%T\\app.exe"));
    slot.EdtDestSubDir->setText(QStringLiteral("我的程序"));
    slot.EdtName->setText(QStringLiteral("我的程序"));
    slot.EdtWorkDir->setText(QStringLiteral("%T"));
    ok &= Save(FrmMain, out, "main-shortcut2.png");

    // The project page with a saved project, a version, a changed field.
    const char* const version[] = {"App", "1.0.7", "1.0.7.0", "示例公司", "App 安装程序", "© 2026 示例公司", "app-1.0-setup.exe"};
    for (std::size_t i = 0; i < FrmMain->EdtVersion.size(); ++i) FrmMain->EdtVersion[i]->setText(QString::fromUtf8(version[i]));
    FrmMain->SaveProject(scratch.filePath(QStringLiteral("app.tarvelo.json")));
    FrmMain->EdtSignPkcs12->setText(home + QStringLiteral("/keys/release.p12"));
    FrmMain->EdtSignPasswordFile->setText(home + QStringLiteral("/keys/release.pass"));
    FrmMain->MemoTimestampUrls->setPlainText(QStringLiteral("http://timestamp.digicert.com\nhttp://timestamp.sectigo.com"));
    FrmMain->RzPageControl1->setCurrentWidget(FrmMain->TabSheetProject);
    ok &= SaveWithTitle(FrmMain, out, "main-project.png");
    FrmMain->RzPageControl1->setCurrentWidget(FrmMain->TabSheetSigning);
    ok &= SaveWithTitle(FrmMain, out, "main-signing.png");
    // A run: the bar across its steps (here halfway through packing a folder) and 取消.
    FrmMain->RzPageControl1->setCurrentIndex(0);
    FrmMain->PrgRun->setRange(0, 300);
    FrmMain->PrgRun->setValue(50);
    FrmMain->PrgRun->show();
    FrmMain->BtnCancelRun->show();
    FrmMain->BtnCreate->setEnabled(false);
    FrmMain->RzStatusBar1->setText(QCoreApplication::translate("TFrmMain", "已转换") + QStringLiteral("52428K"));
    ok &= SaveWithTitle(FrmMain, out, "main-progress.png");
    FrmMain->PrgRun->hide();
    FrmMain->BtnCancelRun->hide();
    FrmMain->BtnCreate->setEnabled(true);
    FrmMain->RzPageControl1->setCurrentIndex(0);

    FrmFinish->SetSfxFileName(FrmMain->EdtSfxFile->text());
    FrmFinish->show();
    ok &= Save(FrmFinish, out, "finish.png");
    // a path wider than the box loses its middle, never the file name
    FrmFinish->SetSfxFileName(home + QStringLiteral("/工作/客户项目/2024 年度/正式发布版本/安装程序/app-1.0-安装程序.exe"));
    ok &= Save(FrmFinish, out, "finish-long-path.png");
    FrmFinish->hide();

    // The one error box of a request the pre-flight refuses.
    auto refusal = [&](const tarvelo::pipeline::BuildRequest& request, const char* name) {
      const tarvelo::pipeline::PreflightResult checked = tarvelo::pipeline::Preflight(request);
      QMessageBox box(QMessageBox::Critical, FrmMain->windowTitle(), TFrmMain::ProblemText(checked.problems),
                      QMessageBox::Ok, FrmMain);
      box.show();
      ok &= Save(&box, out, name);
      box.hide();
    };
    // a mistyped archive: refused before the installer is touched
    tarvelo::pipeline::BuildRequest request = FrmMain->ReadRequest();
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
      QMessageBox box(QMessageBox::Critical, FrmMain->windowTitle(), TFrmMain::ProblemText(checked.problems),
                      QMessageBox::Ok, FrmMain);
      box.show();
      ok &= Save(&box, out, "error-every-problem.png");
      box.hide();
    }
    QFile::remove(picture);
    AboutBox->show();
    ok &= Save(AboutBox, out, "about.png");
    AboutBox->hide();
    FrmMain->close();
  });
  app.exec();
  DestroyForms();
  return ok ? 0 : 1;
}
