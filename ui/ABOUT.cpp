#include "ui/ABOUT.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/Artwork.h"
#include "ui/Forms.h"

using namespace tarvelo::ui;

TAboutBox* AboutBox = nullptr;

QStringList TAboutBox::ReleaseNotes() {
  const QString indent = QStringLiteral("\u3000\u3000");
  return {
      QString(),
      QStringLiteral("Tarvelo Tamsel 修正增强版"),
      QString(),
      QStringLiteral("v1.3.1"),
      indent + QStringLiteral("增加了图标修改功能(直接用 ResHacker)"),
      QStringLiteral("v1.3.2"),
      indent + QStringLiteral("把 ResHacker 嵌入程序"),
      indent + QStringLiteral("7z 文件和图标文件可直接拖放到界面上"),
      indent + QStringLiteral("增加了一些提示"),
      QStringLiteral("v1.3.3"),
      indent + QStringLiteral("BUG 修正\uFF0C宽度可输入\uFF0C快捷方式改成了5个"),
      indent + QStringLiteral("可自定义 ResHacker 路径"),
      QStringLiteral("v1.3.4"),
      indent + QStringLiteral("解决部分杀软的误报问题"),
      QStringLiteral("v1.3.5"),
      indent + QStringLiteral("更换内置的自解压模块为汉化相对完善的版本"),
      indent + QStringLiteral("使用整合的开始提示框(合并提示说明和路径选择)"),
      indent + QStringLiteral("调整部分界面布局及内容\uFF0C以适应更换的模块"),
  };
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  SetupFormWindow(this, QStringLiteral("关于"), QSize(341, 294));

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(8, 8, 321, 241);
  // etched: lowered outside, raised inside
  Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Panel1->setLineWidth(1);
  Panel1->setMidLineWidth(0);

  RzURLLabel1 = new LinkLabel(QStringLiteral("意见反馈"), QUrl(QString::fromLatin1(kFeedbackUrl)), this);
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

  RzBitBtn1 = new BitmapButton(QStringLiteral("确定"), GlyphStrip(Glyph::CheckMark), this);
  RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
  RzBitBtn1->setGeometry(254, 258, 75, 25);

  setTabOrder(RzMemo1, RzBitBtn1);
  connect(RzBitBtn1, &QPushButton::clicked, this, [this] { done(1); });
}

void TAboutBox::showEvent(QShowEvent* e) {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (s) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  QDialog::showEvent(e);
  RzBitBtn1->setFocus(Qt::OtherFocusReason);
}
