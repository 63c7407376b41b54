#include "ui/CodeFrmFinish.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

#include "config/CodePage.h"
#include "ui/Application.h"
#include "ui/Artwork.h"
#include "ui/Forms.h"

#include "platform/Process.h"

using namespace tarvelo::ui;

TFrmFinish* FrmFinish = nullptr;

TFrmFinish::TFrmFinish(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FrmFinish"));
  SetupFormWindow(this, QStringLiteral("自解压文件创建完毕"), QSize(405, 100));

  BtnClose = new BitmapButton(QStringLiteral("关闭"), GlyphStrip(Glyph::ExitDoor), this);
  BtnClose->setObjectName(QStringLiteral("BtnClose"));
  BtnClose->setGeometry(262, 66, 75, 25);

  RzGroupBox1 = new GroupBox(QStringLiteral("程序文件在："), this);
  RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
  RzGroupBox1->setGeometry(8, 8, 386, 49);

  LblSfxFileName = new QLabel(QStringLiteral("LblSfxFileName"), RzGroupBox1);
  LblSfxFileName->setObjectName(QStringLiteral("LblSfxFileName"));
  LblSfxFileName->setTextFormat(Qt::PlainText);
  LblSfxFileName->setWordWrap(false);
  QFont bold = LblSfxFileName->font();
  bold.setBold(true);
  LblSfxFileName->setFont(bold);
  LblSfxFileName->move(12, 21);
  LblSfxFileName->adjustSize();

  BtnTest = new BitmapButton(QStringLiteral("测试"), GlyphStrip(Glyph::Play), this);
  BtnTest->setObjectName(QStringLiteral("BtnTest"));
  BtnTest->setGeometry(59, 66, 75, 25);

  setTabOrder(BtnClose, BtnTest);

  connect(BtnClose, &QPushButton::clicked, this, [this] { done(1); });
  connect(BtnTest, &QPushButton::clicked, this, Handler([this] { BtnTestClick(BtnTest); }));
}

void TFrmFinish::showEvent(QShowEvent* e) {
  // Sized to the caption on one line; the group box cuts off a longer path.
  LblSfxFileName->adjustSize();
  QWidget* main = parentWidget();
  QRect around = main ? main->frameGeometry() : screen()->availableGeometry();
  move(around.center() - QPoint(width() / 2, height() / 2));
  QDialog::showEvent(e);
  BtnClose->setFocus(Qt::OtherFocusReason);
}

std::string TFrmFinish::TestCommandLine(const QString& caption) {
  std::string path = tarvelo::AnsiCodePage().FromUtf8(caption.toStdString());
  return "\"" + tarvelo::platform::QuoteCommandLinePath(path) + "\"";
}

void TFrmFinish::BtnTestClick(QObject*) {
  // A program that cannot be started is not reported: the dialog stays as it is.
  std::string line;
  try {
    line = TestCommandLine(LblSfxFileName->text());
  } catch (const tarvelo::CodePageError&) {
    return;
  }
  tarvelo::platform::StartOptions options;
  options.windowsProgramsThroughWine = true;
  tarvelo::platform::StartCommandLine(line, options);
}
