#pragma once
// The application object: start-up, the three windows and the standard error
// box for exceptions that leave an event handler.
#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

class MainWindow;
class AboutDialog;
class FinishDialog;

namespace tarvelo::ui {

// Thrown to leave a handler without any message.
class Abort : public std::exception {
 public:
  const char* what() const noexcept override { return "Abort"; }
};

class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);

  // Loads Qt's Chinese texts, sets the icon, the version and the font.
  void Initialize();

  // The executable's file name without its directory, cut at its first full
  // stop, every character after the first in lower case.
  static QString Title(const QString& executablePath);
  QString Title() const;

  // The error box: the message (with a full stop added when its last
  // character sorts after one), the title as caption, an error icon, OK.
  void ShowException(const std::exception& e);
  void ShowException(const QString& message);
  static QString ErrorText(const QString& message);
};

// Runs an event handler: an exception that leaves it is shown in the standard
// error box (an Abort shows nothing) and the program goes on. Caught here, at
// the handler, because an exception that crosses Qt's event delivery leaves
// Qt's own state behind.
void RunHandler(const std::function<void()>& handler);

// A slot for connect() that runs `handler` through RunHandler.
template <class F>
auto Handler(F handler) {
  return [handler = std::move(handler)] { RunHandler(handler); };
}

// The program's three windows: made by CreateWindows, null before it and
// after DestroyWindows.
struct WindowSet {
  ::MainWindow* main = nullptr;
  ::AboutDialog* about = nullptr;
  ::FinishDialog* finish = nullptr;
};
WindowSet& Windows();

// Makes the main window, the About box and the finish dialog in that order.
void CreateWindows();
void DestroyWindows();

// The start-up sequence: initialise, create the windows (by createForms),
// run until the main window closes. Every exception is shown; returns 0.
int Run(Application& app, const std::function<void()>& createForms = CreateWindows);

}  // namespace tarvelo::ui
