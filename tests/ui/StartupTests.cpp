// Start-up, the application title and the standard error box.
#include <QMessageBox>
#include <QPushButton>
#include <stdexcept>

#include "UiTestSupport.h"

namespace {

struct TitleCase {
  const char* path;
  const char* title;
};

TEST(Application, TitleIsTheProgramNameCutAtItsFirstFullStop) {
  const TitleCase cases[] = {
      {"C:\\x/Tarvelo.exe", "Tarvelo"}, {"/usr/bin/TARVELO.EXE", "Tarvelo"}, {"/usr/bin/tarvelo", "tarvelo"},
      {"/opt/my.tool.bin", "my"},       {"/opt/X", "X"},
  };
  for (const TitleCase& c : cases)
    EXPECT_EQ(tarvelo::ui::Application::Title(QString::fromLatin1(c.path)), QString::fromLatin1(c.title)) << c.path;
}

struct ErrorCase {
  QString message;
  QString shown;
};

TEST(Application, ErrorTextEndsInAFullStopUnlessItSortsBeforeOne) {
  const ErrorCase cases[] = {
      {QStringLiteral("disk full"), QStringLiteral("disk full.")},
      {QStringLiteral("done."), QStringLiteral("done.")},
      {QStringLiteral("what!"), QStringLiteral("what!")},
      {QStringLiteral("(x)"), QStringLiteral("(x)")},
      {QStringLiteral("path/"), QStringLiteral("path/.")},
      {QStringLiteral("无法打开"), QStringLiteral("无法打开.")},
      {QString(), QString()},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(tarvelo::ui::Application::ErrorText(c.message), c.shown);
}

bool IsMessageBox(QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }

TEST_F(WindowTest, AnExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
  QPushButton button(QStringLiteral("boom"), Main());
  button.show();
  int calls = 0;
  QObject::connect(&button, &QPushButton::clicked, tarvelo::ui::Handler([&] {
    ++calls;
    throw std::runtime_error("cannot open the file");
  }));
  QString caption, text, ok;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  ModalDriver box(
      [&](QWidget* w) {
        auto* m = qobject_cast<QMessageBox*>(w);
        caption = m->windowTitle();
        text = m->text();
        icon = m->icon();
        ok = m->buttons().value(0)->text();
        m->accept();
      },
      IsMessageBox);
  QTest::mouseClick(&button, Qt::LeftButton);
  ASSERT_TRUE(box.handled());
  EXPECT_EQ(text, QStringLiteral("cannot open the file."));
  EXPECT_EQ(caption, Main()->windowTitle());  // titled as the window
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_FALSE(ok.isEmpty());
  // the program goes on: the same handler runs again, the window still works
  ModalDriver again([](QWidget* w) { qobject_cast<QMessageBox*>(w)->accept(); }, IsMessageBox);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(calls, 2);
  QTest::mouseClick(Main()->silentButton, Qt::LeftButton);
  EXPECT_FALSE(Main()->showDetailsCheck->isChecked());
}

TEST_F(WindowTest, ASilentAbortShowsNothing) {
  QPushButton button(Main());
  button.show();
  QObject::connect(&button, &QPushButton::clicked, tarvelo::ui::Handler([] { throw tarvelo::ui::Abort(); }));
  ShownWindows windows;
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(windows.shown(), QStringList());
}

TEST(Startup, CarriesVersionAndIcon) {
  EXPECT_EQ(App().applicationVersion(), QStringLiteral("1.3.5"));
  const QList<QSize> sizes = App().windowIcon().availableSizes();
  for (int s : {16, 32, 48}) EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
}

TEST(Startup, CreatesTheWindowsInOrderAndEndsWithZeroWhenTheMainWindowCloses) {
  QList<QString> order;
  QTimer::singleShot(0, [] { Main()->close(); });
  const int rc = tarvelo::ui::Run(App(), [&] {
    tarvelo::ui::CreateWindows();
    order << Main()->objectName() << About()->objectName() << Finish()->objectName();
    EXPECT_FALSE(About()->isVisible());
    EXPECT_FALSE(Finish()->isVisible());
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(order, (QList<QString>{"MainWindow", "AboutDialog", "FinishDialog"}));
  EXPECT_EQ(Main(), nullptr);  // the windows are gone with the program
}

struct StartupFailure {
  const char* what;
  std::function<void()> create;
  QString shown;
};

TEST(Startup, AnExceptionDuringStartUpIsShownAndTheProgramEndsWithZero) {
  const StartupFailure cases[] = {
      {"std exception", [] { throw std::runtime_error("damaged window description"); },
       QStringLiteral("damaged window description.")},
      {"after the main window", [] {
         tarvelo::ui::CreateWindows();
         throw std::runtime_error("no about box");
       }, QStringLiteral("no about box.")},
      {"anything else", [] { throw 42; }, QString()},
  };
  for (const StartupFailure& c : cases) {
    QString text = QStringLiteral("<none>");
    bool mainShown = false;
    ModalDriver box(
        [&](QWidget* w) {
          text = qobject_cast<QMessageBox*>(w)->text();
          mainShown = Main() && Main()->isVisible();
          qobject_cast<QMessageBox*>(w)->accept();
        },
        IsMessageBox);
    EXPECT_EQ(tarvelo::ui::Run(App(), c.create), 0) << c.what;
    EXPECT_TRUE(box.handled()) << c.what;
    EXPECT_EQ(text, c.shown) << c.what;
    EXPECT_FALSE(mainShown) << c.what;
  }
}

}  // namespace
