#pragma once
// The finish dialog: shows the installer just written and starts it on
// request.
#include <QDialog>
#include <QGroupBox>
#include <QLabel>

#include "ui/Widgets.h"

class TFrmFinish : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmFinish(QWidget* parent = nullptr);

  // Controls, in declaration order.
  tarvelo::ui::BitmapButton* BtnClose;
  QGroupBox* RzGroupBox1;
  QLabel* LblSfxFileName;
  tarvelo::ui::BitmapButton* BtnTest;

  // Starts the installer named by LblSfxFileName; does not wait for it.
  void BtnTestClick(QObject* Sender);

  // The command line the test button starts: the caption, quoted by the
  // Windows rules so that a blank in the path cannot make another program run.
  static std::string TestCommandLine(const QString& caption);

 protected:
  void showEvent(QShowEvent* e) override;
};

extern TFrmFinish* FrmFinish;
