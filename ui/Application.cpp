#include "ui/Application.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include "TarveloVersion.h"
#include "config/CodePage.h"
#include "ui/AboutDialog.h"
#include "ui/Artwork.h"
#include "ui/FinishDialog.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"
#include "ui/WindowLanguage.h"

namespace tarvelo::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void Application::Initialize() {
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

QString Application::Title(const QString& executablePath) {
  QString name = QFileInfo(executablePath).fileName();
  int dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

QString Application::Title() const { return Title(applicationFilePath()); }

QString Application::ErrorText(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void Application::ShowException(const QString& message) {
  // Titled as the window the user sees, once there is one.
  QMessageBox box(QMessageBox::Critical, Windows().main ? Windows().main->windowTitle() : Title(), ErrorText(message), QMessageBox::Ok,
                  activeWindow());
  box.setObjectName(QStringLiteral("ExceptionBox"));
  box.exec();
}

void Application::ShowException(const std::exception& e) {
  if (dynamic_cast<const Abort*>(&e)) return;
  // Messages are ANSI texts, as every text of the program.
  ShowException(QString::fromStdString(AnsiCodePage().ToUtf8(e.what())));
}

void RunHandler(const std::function<void()>& handler) {
  auto* app = qobject_cast<Application*>(QCoreApplication::instance());
  try {
    handler();
  } catch (const std::exception& e) {
    if (app) app->ShowException(e);
  } catch (...) {
    if (app) app->ShowException(QString());
  }
}

WindowSet& Windows() {
  static WindowSet windows;
  return windows;
}

void CreateWindows() {
  WindowSet& w = Windows();
  w.main = new MainWindow;
  w.about = new AboutDialog;
  w.finish = new FinishDialog(w.main);
}

void DestroyWindows() {
  // The finish dialog is a child of the main window and goes with it.
  WindowSet& w = Windows();
  delete w.about;
  w.about = nullptr;
  delete w.main;
  w.main = nullptr;
  w.finish = nullptr;
}

int Run(Application& app, const std::function<void()>& createForms) {
  try {
    try {
      app.Initialize();
      createForms();
      if (Windows().main) {
        Windows().main->show();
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
  DestroyWindows();
  return 0;
}

}  // namespace tarvelo::ui
