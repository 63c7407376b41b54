#include "ui/AboutDialog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "ui/Artwork.h"
#include "ui/WindowFrame.h"

using namespace tarvelo::ui;

QStringList AboutDialog::ReleaseNotes() {
  const QString indent = QCoreApplication::translate("AboutDialog", "\u3000\u3000");
  return {
      QString(),
      QCoreApplication::translate("AboutDialog", "Tarvelo Tamsel 修正增强版"),
      QString(),
      QStringLiteral("v1.3.1"),
      indent + QCoreApplication::translate("AboutDialog", "增加了图标修改功能(直接用 ResHacker)"),
      QStringLiteral("v1.3.2"),
      indent + QCoreApplication::translate("AboutDialog", "把 ResHacker 嵌入程序"),
      indent + QCoreApplication::translate("AboutDialog", "7z 文件和图标文件可直接拖放到界面上"),
      indent + QCoreApplication::translate("AboutDialog", "增加了一些提示"),
      QStringLiteral("v1.3.3"),
      indent + QCoreApplication::translate("AboutDialog", "BUG 修正\uFF0C宽度可输入\uFF0C快捷方式改成了5个"),
      indent + QCoreApplication::translate("AboutDialog", "可自定义 ResHacker 路径"),
      QStringLiteral("v1.3.4"),
      indent + QCoreApplication::translate("AboutDialog", "解决部分杀软的误报问题"),
      QStringLiteral("v1.3.5"),
      indent + QCoreApplication::translate("AboutDialog", "更换内置的自解压模块为汉化相对完善的版本"),
      indent + QCoreApplication::translate("AboutDialog", "使用整合的开始提示框(合并提示说明和路径选择)"),
      indent + QCoreApplication::translate("AboutDialog", "调整部分界面布局及内容\uFF0C以适应更换的模块"),
  };
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutDialog"));
  SetUpWindowFrame(this, QCoreApplication::translate("AboutDialog", "关于"), QSize(341, 294));

  notesFrame = new QFrame(this);
  notesFrame->setObjectName(QStringLiteral("notesFrame"));
  notesFrame->setGeometry(8, 8, 321, 241);
  // etched: lowered outside, raised inside
  notesFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  notesFrame->setLineWidth(1);
  notesFrame->setMidLineWidth(0);

  feedbackLink = new LinkLabel(QCoreApplication::translate("AboutDialog", "意见反馈"), QUrl(QString::fromLatin1(kFeedbackUrl)), this);
  feedbackLink->setObjectName(QStringLiteral("feedbackLink"));
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPixelSize(11);
  tahoma.setUnderline(true);
  feedbackLink->setFont(tahoma);
  feedbackLink->setGeometry(12, 264, 216, 13);

  notesView = new QPlainTextEdit(notesFrame);
  notesView->setObjectName(QStringLiteral("notesView"));
  notesView->setGeometry(9, 8, 304, 225);
  notesView->setReadOnly(true);
  notesView->setFrameStyle(QFrame::Box | QFrame::Plain);
  notesView->setLineWidth(1);
  notesView->setLineWrapMode(QPlainTextEdit::NoWrap);
  notesView->setTabChangesFocus(true);
  QPalette pal = notesView->palette();
  const QColor inactiveBorder(244, 247, 252);  // clInactiveBorder
  pal.setColor(QPalette::Base, inactiveBorder);
  notesView->setPalette(pal);
  notesView->setPlainText(ReleaseNotes().join(QLatin1Char('\n')));
  // Qt's default margin of 4 pixels leaves the longest note a few pixels
  // short of the width beside the vertical scroll bar.
  notesView->document()->setDocumentMargin(2);
  RefuseDrops(notesView);

  okButton = new BitmapButton(QCoreApplication::translate("AboutDialog", "确定"), GlyphStrip(Glyph::CheckMark), this);
  okButton->setObjectName(QStringLiteral("okButton"));
  okButton->setGeometry(254, 258, 75, 25);

  setTabOrder(notesView, okButton);
  connect(okButton, &QPushButton::clicked, this, [this] { done(1); });
}

void AboutDialog::showEvent(QShowEvent* e) {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (s) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  QDialog::showEvent(e);
  okButton->setFocus(Qt::OtherFocusReason);
}
