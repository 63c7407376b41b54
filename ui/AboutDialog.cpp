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

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(8, 8, 321, 241);
  // etched: lowered outside, raised inside
  Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Panel1->setLineWidth(1);
  Panel1->setMidLineWidth(0);

  RzURLLabel1 = new LinkLabel(QCoreApplication::translate("AboutDialog", "意见反馈"), QUrl(QString::fromLatin1(kFeedbackUrl)), this);
  RzURLLabel1->setObjectName(QStringLiteral("RzURLLabel1"));
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPixelSize(11);
  tahoma.setUnderline(true);
  RzURLLabel1->setFont(tahoma);
  RzURLLabel1->setGeometry(12, 264, 216, 13);

  RzMemo1 = new QPlainTextEdit(Panel1);
  RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
  RzMemo1->setGeometry(9, 8, 304, 225);
  RzMemo1->setReadOnly(true);
  RzMemo1->setFrameStyle(QFrame::Box | QFrame::Plain);
  RzMemo1->setLineWidth(1);
  RzMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  RzMemo1->setTabChangesFocus(true);
  QPalette pal = RzMemo1->palette();
  const QColor inactiveBorder(244, 247, 252);  // clInactiveBorder
  pal.setColor(QPalette::Base, inactiveBorder);
  RzMemo1->setPalette(pal);
  RzMemo1->setPlainText(ReleaseNotes().join(QLatin1Char('\n')));
  // Qt's default margin of 4 pixels leaves the longest note a few pixels
  // short of the width beside the vertical scroll bar.
  RzMemo1->document()->setDocumentMargin(2);
  RefuseDrops(RzMemo1);

  RzBitBtn1 = new BitmapButton(QCoreApplication::translate("AboutDialog", "确定"), GlyphStrip(Glyph::CheckMark), this);
  RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
  RzBitBtn1->setGeometry(254, 258, 75, 25);

  setTabOrder(RzMemo1, RzBitBtn1);
  connect(RzBitBtn1, &QPushButton::clicked, this, [this] { done(1); });
}

void AboutDialog::showEvent(QShowEvent* e) {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (s) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  QDialog::showEvent(e);
  RzBitBtn1->setFocus(Qt::OtherFocusReason);
}
