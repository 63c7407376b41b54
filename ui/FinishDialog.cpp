#include "ui/FinishDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <utility>
#include <QScreen>
#include <QShowEvent>

#include "config/CodePage.h"
#include "ui/Application.h"
#include "ui/Artwork.h"
#include "ui/WindowFrame.h"
#include "ui/TestPrefix.h"

#include "platform/Process.h"

using namespace tarvelo::ui;

namespace {

void StartDetached(const QString& wine, const QString& installer, const QProcessEnvironment& env) {
  QProcess p;
  p.setProgram(wine);
  p.setArguments({installer});
  p.setProcessEnvironment(env);
  p.startDetached();
}

}  // namespace

FinishDialog::FinishDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FinishDialog"));
  SetUpWindowFrame(this, QCoreApplication::translate("FinishDialog", "自解压文件创建完毕"), QSize(405, 100));

  closeButton = new BitmapButton(QCoreApplication::translate("FinishDialog", "关闭"), GlyphStrip(Glyph::ExitDoor), this);
  closeButton->setObjectName(QStringLiteral("closeButton"));
  closeButton->setGeometry(262, 66, 75, 25);

  installerGroup = new GroupBox(QCoreApplication::translate("FinishDialog", "程序文件在："), this);
  installerGroup->setObjectName(QStringLiteral("installerGroup"));
  installerGroup->setGeometry(8, 8, 386, 49);

  installerLabel = new QLabel(installerGroup);  // the path, given by SetSfxFileName
  installerLabel->setObjectName(QStringLiteral("installerLabel"));
  installerLabel->setTextFormat(Qt::PlainText);
  installerLabel->setWordWrap(false);
  QFont bold = installerLabel->font();
  bold.setBold(true);
  installerLabel->setFont(bold);
  installerLabel->move(12, 21);
  installerLabel->adjustSize();

  testButton = new BitmapButton(QCoreApplication::translate("FinishDialog", "测试"), GlyphStrip(Glyph::Play), this);
  testButton->setObjectName(QStringLiteral("testButton"));
  testButton->setGeometry(59, 66, 75, 25);

  testShortcutsLabel = new QLabel(this);
  testShortcutsLabel->setObjectName(QStringLiteral("testShortcutsLabel"));
  testShortcutsLabel->setTextFormat(Qt::PlainText);
  testShortcutsLabel->setWordWrap(true);
  testShortcutsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  testShortcutsLabel->setGeometry(8, 98, 386, 44);
  testShortcutsLabel->hide();

  setTabOrder(testButton, closeButton);
  WineLoader = QString::fromStdString(tarvelo::ui::FindWineLoader());

  connect(closeButton, &QPushButton::clicked, this, [this] { done(1); });
  connect(testButton, &QPushButton::clicked, this, Handler([this] { TestInstaller(); }));
}

void FinishDialog::SetSfxFileName(const QString& path) {
  sfxFile_ = path;
  installerLabel->setToolTip(path);
  ShowSfxFileName();
}

QString FinishDialog::SfxFileName() const { return sfxFile_; }

void FinishDialog::ShowSfxFileName() {
  // The file name is what the user looks for: a long path loses its middle.
  const int room = installerGroup->width() - installerLabel->x() - 8;
  installerLabel->setText(QFontMetrics(installerLabel->font()).elidedText(sfxFile_, Qt::ElideMiddle, room));
  installerLabel->adjustSize();
}

void FinishDialog::showEvent(QShowEvent* e) {
  ShowSfxFileName();
  testButton->setToolTip(WineLoader.isEmpty() ? QCoreApplication::translate("FinishDialog", tarvelo::ui::kWineMissingText)
                                              : QString());
  QWidget* main = parentWidget();
  QRect around = main ? main->frameGeometry() : screen()->availableGeometry();
  move(around.center() - QPoint(width() / 2, height() / 2));
  QDialog::showEvent(e);
  closeButton->setFocus(Qt::OtherFocusReason);
}

std::string FinishDialog::TestCommandLine(const QString& caption) {
  std::string path = tarvelo::AnsiCodePage().FromUtf8(caption.toStdString());
  return "\"" + tarvelo::platform::QuoteCommandLinePath(path) + "\"";
}

void FinishDialog::TestInstaller() {
  const QString installer = sfxFile_;
  QFile file(installer);
  const bool windows = file.open(QIODevice::ReadOnly) && file.read(2) == "MZ";
  file.close();
  if (windows) {
    const QString wine = WineLoader;
    if (wine.isEmpty()) {
      QMessageBox box(QMessageBox::Information, windowTitle(),
                      QCoreApplication::translate("FinishDialog", tarvelo::ui::kWineMissingText), QMessageBox::Ok, this);
      box.setObjectName(QStringLiteral("NoWineBox"));
      box.exec();
      return;
    }
    StartInWine(wine, installer);
    return;
  }
  // Anything else is started as it is. A program that cannot be started is
  // not reported: the dialog stays as it is.
  std::string line;
  try {
    line = TestCommandLine(installer);
  } catch (const tarvelo::CodePageError&) {
    return;
  }
  tarvelo::platform::StartCommandLine(line);
}

void FinishDialog::StartInWine(const QString& wine, const QString& installer) {
  const QString prefix = QString::fromStdString(tarvelo::ui::TestPrefixPath());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("WINEPREFIX"), prefix);
  env.insert(QStringLiteral("WINEDLLOVERRIDES"), QString::fromLatin1(tarvelo::ui::kTestDllOverrides));
  env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));

  std::vector<std::string> families;
  for (const QString& f : QFontDatabase::families()) families.push_back(f.toStdString());
  const QString font = QString::fromStdString(tarvelo::ui::PickChineseFont(families));
  // The font the prefix was set up with, and that its menu builder is off;
  // a prefix set up otherwise (or never, or by an earlier version) is set up again.
  const QString marker = prefix + QStringLiteral("/tarvelo-font");
  const QString setUp = font + QStringLiteral("\nwinemenubuilder off");
  QFile done(marker);
  const bool ready = done.open(QIODevice::ReadOnly) && QString::fromUtf8(done.readAll()) == setUp;
  done.close();

  // Links to the user's own folders and menu entries of an earlier test go
  // before anything runs, and again once a new prefix exists.
  tarvelo::ui::MendTestPrefix(prefix.toStdString());
  if (ready || font.isEmpty()) {
    StartDetached(wine, installer, env);
    ShowWhereShortcutsGo(prefix);
    return;
  }
  if (prepare_) {  // already being set up: run once it is
    waiting_ << installer;
    return;
  }
  QDir().mkpath(QFileInfo(prefix).path());
  const QString reg = QFileInfo(prefix).path() + QStringLiteral("/wine-fonts.reg");
  QFile out(reg);
  const std::string text = tarvelo::ui::TestPrefixRegistry(font.toStdString());
  const std::u16string wide = QString::fromStdString(text).toStdU16String();
  if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    out.write("\xFF\xFE", 2);  // regedit reads version 5 files as UTF-16
    for (char16_t c : wide) {
      const char pair[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
      out.write(pair, 2);
    }
    out.close();
  }
  waiting_ = {installer};
  prepare_ = new QProcess(this);
  prepare_->setProgram(wine);
  prepare_->setArguments({QStringLiteral("regedit"), QStringLiteral("/S"), reg});
  prepare_->setProcessEnvironment(env);
  prepare_->setStandardOutputFile(QProcess::nullDevice());
  prepare_->setStandardErrorFile(QProcess::nullDevice());
  auto finished = [this, wine, env, marker, setUp, prefix] {
    if (prepare_->exitStatus() == QProcess::NormalExit && prepare_->exitCode() == 0) {
      QFile m(marker);
      if (m.open(QIODevice::WriteOnly | QIODevice::Truncate)) m.write(setUp.toUtf8());
    }
    prepare_->deleteLater();
    prepare_ = nullptr;
    tarvelo::ui::MendTestPrefix(prefix.toStdString());
    for (const QString& installer : std::exchange(waiting_, {})) StartDetached(wine, installer, env);
    ShowWhereShortcutsGo(prefix);
  };
  connect(prepare_, &QProcess::finished, this, finished);
  connect(prepare_, &QProcess::errorOccurred, this, [this, finished](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) finished();
  });
  prepare_->start();
}

void FinishDialog::ShowWhereShortcutsGo(const QString& prefix) {
  const QString user = qEnvironmentVariable("USER");
  const QString desktop =
      QString::fromStdString(tarvelo::ui::PrefixDesktopFolder(prefix.toStdString(), user.toStdString()));
  // A long path loses its middle, as the installer's does above.
  const int room = testShortcutsLabel->width();
  const QString shown = QFontMetrics(testShortcutsLabel->font()).elidedText(desktop, Qt::ElideMiddle, room);
  testShortcutsLabel->setText(
      QCoreApplication::translate("FinishDialog",
                                  "测试时创建的快捷方式不会出现在您的桌面和菜单上，而在 Wine 的桌面文件夹中：\n%1")
          .arg(shown));
  testShortcutsLabel->setToolTip(desktop);
  testShortcutsLabel->resize(room, testShortcutsLabel->heightForWidth(room));
  testShortcutsLabel->show();
  resize(width(), testShortcutsLabel->geometry().bottom() + 8);
}
