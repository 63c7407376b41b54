// Creates the program's windows as the program does, and writes PNG pictures
// of the three pages, a shortcut page, the finish dialog and the About box
// into the directory given. Run by scripts/ui-screens.sh under Xvfb.
#include <QDir>
#include <QTimer>
#include <cstdio>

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

}  // namespace

int main(int argc, char** argv) {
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
    FrmMain->RzStatusBar1->setText(QStringLiteral("已转换52428K"));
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
    FrmMain->RzPageControl1->setCurrentIndex(0);

    FrmFinish->LblSfxFileName->setText(FrmMain->EdtSfxFile->text());
    FrmFinish->show();
    ok &= Save(FrmFinish, out, "finish.png");
    FrmFinish->hide();
    AboutBox->show();
    ok &= Save(AboutBox, out, "about.png");
    AboutBox->hide();
    FrmMain->close();
  });
  app.exec();
  DestroyForms();
  return ok ? 0 : 1;
}
