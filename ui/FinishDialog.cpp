#include "ui/FinishDialog.h"

#include <QCoreApplication>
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

#include "platform/File.h"
#include "platform/Folder.h"
#include "platform/Platform.h"
#include "platform/Process.h"

using namespace tarvelo::ui;

namespace {

// What a test runs with: the prefix, its menu builder off, wine quiet.
tarvelo::platform::RunProgramOptions InPrefix(const std::string& prefix) {
  tarvelo::platform::RunProgramOptions options;
  options.environment = {"WINEPREFIX=" + prefix, std::string("WINEDLLOVERRIDES=") + tarvelo::ui::kTestDllOverrides,
                         "WINEDEBUG=-all"};
  return options;
}

void StartDetached(const std::string& wine, const QString& installer, const std::string& prefix) {
  tarvelo::platform::StartProgramDetached({wine, installer.toStdString()}, InPrefix(prefix));
}

// The file whole, or nothing when it cannot be read.
std::string ReadOrEmpty(const std::string& path) {
  try {
    return tarvelo::platform::ReadWholeFile(path, 4096);
  } catch (const tarvelo::platform::FileError&) {
    return {};
  }
}

// Replaced whole or left as it was: what a failure costs is a setup done again.
void WriteOrSkip(const std::string& path, std::string_view bytes) {
  try {
    tarvelo::platform::ReplaceWholeFile(path, bytes);
  } catch (const tarvelo::platform::FileError&) {
  }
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
  WineLoader = QString::fromStdString(tarvelo::platform::FindWine());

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
  if (tarvelo::platform::IsWindowsProgram(installer.toStdString())) {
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
  const std::string prefix = tarvelo::ui::TestPrefixPath();
  const std::string loader = wine.toStdString();

  std::vector<std::string> families;
  for (const QString& f : QFontDatabase::families()) families.push_back(f.toStdString());
  const std::string font = tarvelo::ui::PickChineseFont(families);
  // The font the prefix was set up with, and that its menu builder is off;
  // a prefix set up otherwise (or never, or by an earlier version) is set up again.
  const std::string marker = prefix + "/tarvelo-font";
  const std::string setUp = font + "\nwinemenubuilder off";
  const bool ready = ReadOrEmpty(marker) == setUp;

  // Links to the user's own folders and menu entries of an earlier test go
  // before anything runs, and again once a new prefix exists.
  tarvelo::ui::MendTestPrefix(prefix);
  if (ready || font.empty()) {
    StartDetached(loader, installer, prefix);
    ShowWhereShortcutsGo(QString::fromStdString(prefix));
    return;
  }
  if (prepare_) {  // already being set up: run once it is
    waiting_ << installer;
    return;
  }
  const std::string folder = tarvelo::platform::FolderOf(prefix);
  tarvelo::platform::MakeDirectories(folder, 0777);
  const std::string reg = folder + "/wine-fonts.reg";
  const std::u16string wide = QString::fromStdString(tarvelo::ui::TestPrefixRegistry(font)).toStdU16String();
  std::string bytes = "\xFF\xFE";  // regedit reads version 5 files as UTF-16
  for (char16_t c : wide) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  WriteOrSkip(reg, bytes);
  waiting_ = {installer};
  auto finished = [this, loader, marker, setUp, prefix] {
    if (prepareEnded_) prepareEnded_.release()->deleteLater();  // this runs inside its signal
    if (prepare_->Wait().Succeeded()) WriteOrSkip(marker, setUp);
    prepare_.reset();
    tarvelo::ui::MendTestPrefix(prefix);
    for (const QString& installer : std::exchange(waiting_, {})) StartDetached(loader, installer, prefix);
    ShowWhereShortcutsGo(QString::fromStdString(prefix));
  };
  prepare_.emplace(tarvelo::platform::StartProgram({loader, "regedit", "/S", reg}, InPrefix(prefix)));
  if (!prepare_->started()) {
    finished();
    return;
  }
  prepareEnded_ = std::make_unique<QSocketNotifier>(prepare_->endedFd(), QSocketNotifier::Read);
  connect(prepareEnded_.get(), &QSocketNotifier::activated, this, [this, finished] {
    prepareEnded_->setEnabled(false);
    finished();
  });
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
