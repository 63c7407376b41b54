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
  QFrame* notesFrame;
  tarvelo::ui::LinkLabel* feedbackLink;
  QPlainTextEdit* notesView;
  tarvelo::ui::BitmapButton* okButton;

  static QStringList ReleaseNotes();

 protected:
  void showEvent(QShowEvent* e) override;
};
