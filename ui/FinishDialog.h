#pragma once
// The finish dialog: shows the installer just written and starts it on
// request.
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QSocketNotifier>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "ui/Widgets.h"

class FinishDialog : public QDialog {
  Q_OBJECT
 public:
  explicit FinishDialog(QWidget* parent = nullptr);

  // Controls, in declaration order.
  tarvelo::ui::BitmapButton* closeButton;
  QGroupBox* installerGroup;
  QLabel* installerLabel;
  tarvelo::ui::BitmapButton* testButton;
  // Shown once a test ran under wine: where its shortcuts went.
  QLabel* testShortcutsLabel;

  // The installer to show and test: the label shows it on one line, elided
  // in the middle when it is wider than the group box, and the whole path as
  // its tooltip.
  void SetSfxFileName(const QString& path);
  QString SfxFileName() const;

  // Starts the installer; does not wait for it. A Windows program runs under
  // wine in Tarvelo's own prefix (made on first use, with Chinese fonts in
  // place of the dialog fonts); without wine, a box says how to get it.
  void TestInstaller();

  // The wine loader the test uses, found when the dialog is made; empty
  // without wine.
  QString WineLoader;

  // The command line the test button starts: the caption, quoted by the
  // Windows rules so that a blank in the path cannot make another program run.
  static std::string TestCommandLine(const QString& caption);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void ShowSfxFileName();
  void StartInWine(const QString& wine, const QString& installer);
  void ShowWhereShortcutsGo(const QString& prefix);
  QString sfxFile_;
  // Sets up the prefix on first use; the installer starts when it is done,
  // which prepareEnded_ tells (it goes first, before the descriptor it watches).
  std::optional<tarvelo::platform::StartedProgram> prepare_;
  std::unique_ptr<QSocketNotifier> prepareEnded_;
  QStringList waiting_;
};
