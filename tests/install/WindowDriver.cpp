// Drives an installed tarvelo from inside, loaded with LD_PRELOAD: once the
// main window shows, it fills the archive, installer and icon fields from
// TARVELO_DRIVE_ARCHIVE, _SFX and _ICON, presses createButton, presses 关闭 in
// the finish dialog and closes the window. It prints what the window showed:
//   editor-placeholder <editorEdit's placeholder>
//   finish <the path the finish dialog shows (installerLabel's tooltip: its text may be elided)>
#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// The editor the window starts must not load this library too.
__attribute__((constructor)) void ForgetPreload() { unsetenv("LD_PRELOAD"); }

QWidget* Shown(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
  return nullptr;
}

QString Env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// Clicks from the event loop, not from the timer: the create command's modal
// dialog runs a loop of its own, in which this timer goes on ticking.
void ClickLater(QAbstractButton* b) {
  QMetaObject::invokeMethod(b, [b] { QTest::mouseClick(b, Qt::LeftButton); }, Qt::QueuedConnection);
}

class Driver : public QObject {
 public:
  Driver() : QObject(qApp) {
    connect(&timer_, &QTimer::timeout, this, &Driver::Tick);
    timer_.start(10);
  }

 private:
  void Tick() {
    if (stage_ == 0) {
      QWidget* main = Shown("MainWindow");
      if (!main) return;
      std::printf("editor-placeholder %s\n",
                  main->findChild<QLineEdit*>("editorEdit")->placeholderText().toLocal8Bit().constData());
      main->findChild<QLineEdit*>("archiveEdit")->setText(Env("TARVELO_DRIVE_ARCHIVE"));
      main->findChild<QLineEdit*>("installerEdit")->setText(Env("TARVELO_DRIVE_SFX"));
      main->findChild<QLineEdit*>("iconEdit")->setText(Env("TARVELO_DRIVE_ICON"));
      ClickLater(main->findChild<QPushButton*>("createButton"));
      stage_ = 1;
    } else if (stage_ == 1) {
      // A box instead of the finish dialog: say what it says rather than wait forever.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          std::printf("box %s\n", box->text().toLocal8Bit().constData());
          std::fflush(stdout);
          QCoreApplication::exit(3);
          return;
        }
      QWidget* finish = Shown("FinishDialog");
      if (!finish) return;
      std::printf("finish %s\n", finish->findChild<QLabel*>("installerLabel")->toolTip().toLocal8Bit().constData());
      ClickLater(finish->findChild<QPushButton*>("closeButton"));
      stage_ = 2;
    } else if (stage_ == 2 && !Shown("FinishDialog")) {
      // The dialog hides before its loop returns; the create command has
      // returned once its button is enabled again. Closed earlier, the window
      // would ask whether to cancel a run.
      QWidget* main = Shown("MainWindow");
      if (main && !main->findChild<QPushButton*>("createButton")->isEnabled()) return;
      std::fflush(stdout);
      if (main) main->close();
      stage_ = 3;
    }
  }

  QTimer timer_;
  int stage_ = 0;
};

void StartDriver() { new Driver; }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriver)
