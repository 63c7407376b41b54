#include "ui/Application.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include "TarveloVersion.h"
#include "config/CodePage.h"
#include "ui/ABOUT.h"
#include "ui/Artwork.h"
#include "ui/CodeFrmFinish.h"
#include "ui/CodeFrmMain.h"
#include "ui/Widgets.h"
#include "ui/WindowLanguage.h"

namespace tarvelo::ui {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TApplication::Initialize() {
  setApplicationVersion(QStringLiteral(TARVELO_VERSION));
  setWindowIcon(AppIcon());
  setFont(FormFont());
  // A locale that asks for another language than Chinese gets the window,
  // and Qt's own dialogs, in English.
  if (WindowLanguageOfEnvironment() == WindowLanguage::English) {
    const std::span<const unsigned char> english = EnglishTranslation();
    auto* t = new QTranslator(this);
    if (t->load(english.data(), static_cast<int>(english.size())))
      installTranslator(t);
    else
      delete t;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return;
  }
  // Qt's own dialogs, message boxes and edit menus in Simplified Chinese.
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char* name : {"qtbase_zh_CN", "qt_zh_CN"}) {
    auto* t = new QTranslator(this);
    if (t->load(QString::fromLatin1(name), dir))
      installTranslator(t);
    else
      delete t;
  }
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

QString TApplication::Title(const QString& executablePath) {
  QString name = QFileInfo(executablePath).fileName();
  int dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

QString TApplication::Title() const { return Title(applicationFilePath()); }

QString TApplication::ErrorText(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void TApplication::ShowException(const QString& message) {
  // Titled as the window the user sees, once there is one.
  QMessageBox box(QMessageBox::Critical, FrmMain ? FrmMain->windowTitle() : Title(), ErrorText(message), QMessageBox::Ok,
                  activeWindow());
  box.setObjectName(QStringLiteral("ExceptionBox"));
  box.exec();
}

void TApplication::ShowException(const std::exception& e) {
  if (dynamic_cast<const Abort*>(&e)) return;
  // Messages are ANSI texts, as every text of the program.
  ShowException(QString::fromStdString(AnsiCodePage().ToUtf8(e.what())));
}

void RunHandler(const std::function<void()>& handler) {
  auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
  try {
    handler();
  } catch (const std::exception& e) {
    if (app) app->ShowException(e);
  } catch (...) {
    if (app) app->ShowException(QString());
  }
}

void CreateForms() {
  FrmMain = new TFrmMain;
  AboutBox = new TAboutBox;
  FrmFinish = new TFrmFinish(FrmMain);
}

void DestroyForms() {
  // The finish dialog is a child of the main window and goes with it.
  delete AboutBox;
  AboutBox = nullptr;
  delete FrmMain;
  FrmMain = nullptr;
  FrmFinish = nullptr;
}

int Run(TApplication& app, const std::function<void()>& createForms) {
  try {
    try {
      app.Initialize();
      createForms();
      if (FrmMain) {
        FrmMain->show();
        app.exec();
      }
    } catch (const std::exception& e) {
      app.ShowException(e);
    } catch (...) {
      // Anything else shows as an error box without text.
      app.ShowException(QString());
    }
  } catch (...) {
  }
  DestroyForms();
  return 0;
}

}  // namespace tarvelo::ui
