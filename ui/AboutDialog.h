#pragma once
// The About box: the release notes and the feedback link.
#include <QDialog>
#include <QFrame>
#include <QPlainTextEdit>
#include <QStringList>

#include "ui/Widgets.h"

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent = nullptr);

  // Controls, in declaration order.
  QFrame* Panel1;
  tarvelo::ui::LinkLabel* RzURLLabel1;
  QPlainTextEdit* RzMemo1;
  tarvelo::ui::BitmapButton* RzBitBtn1;

  static QStringList ReleaseNotes();

 protected:
  void showEvent(QShowEvent* e) override;
};
