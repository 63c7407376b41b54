#pragma once
// Shared by the window tests: the windows created fresh for each test, a
// driver for modal dialogs, and real 7z archives made with 7zz.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/AboutDialog.h"
#include "ui/Application.h"
#include "ui/FinishDialog.h"
#include "ui/MainWindow.h"

tarvelo::ui::Application& App();

// The windows of the running test.
inline MainWindow* Main() { return tarvelo::ui::Windows().main; }
inline AboutDialog* About() { return tarvelo::ui::Windows().about; }
inline FinishDialog* Finish() { return tarvelo::ui::Windows().finish; }

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Types a name into a file dialog's name field and presses its OK button,
// as a user does.
void TypeAndAccept(QWidget* fileDialog, const QString& name);

// The three windows made new for every test, the main window shown.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  QString TempPath(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

// Handles the first modal widget that shows up and matches, once: fn gets it
// and must close it (or leave it to a later driver). A modal widget left
// open for 10 s is rejected so that a test fails instead of hanging.
class ModalDriver : public QObject {
 public:
  using Handler = std::function<void(QWidget*)>;
  explicit ModalDriver(Handler fn, std::function<bool(QWidget*)> match = {});
  bool handled() const { return handled_; }

 private:
  void Tick();
  Handler fn_;
  std::function<bool(QWidget*)> match_;
  QTimer timer_;
  int ticks_ = 0;
  bool handled_ = false;
};

// Records every window that shows while it exists, and closes each (a modal
// one from inside its own loop), so a stray box fails a test instead of
// hanging it. The windows show their boxes with exec(), inside the handler
// that wants them: once the call that would show one returns, and the events
// it left posted are handled (shown() does that), the record is complete.
class ShownWindows : public QObject {
 public:
  ShownWindows();
  ~ShownWindows() override;
  // The object names (else class names) of the windows shown so far.
  QStringList shown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QStringList shown_;
};

// Writes size bytes of a repeatable pseudo-random pattern.
void WriteFile(const QString& path, qint64 size, unsigned seed = 1);
QByteArray ReadAll(const QString& path);
// A small but real icon file: one 1 x 1 image.
void WriteIcon(const QString& path);
// A 7z archive of one file of the given size, made by 7zz with `switches`
// (by default stored, uncompressed).
QString MakeArchive(const QString& dir, const QString& name, qint64 payloadSize,
                    const QStringList& switches = {QStringLiteral("-mx0")});

// Answers Yes to every "replace the existing installer?" question while it
// exists, and counts them.
class ReplaceAgreed : public QObject {
 public:
  ReplaceAgreed();
  int asked() const { return asked_; }

 private:
  QTimer timer_;
  int asked_ = 0;
};

// Presses 开始创建, closes the finish dialog if it shows, and returns what the
// one error box said ("" when none showed).
QString WindowRefusal();
