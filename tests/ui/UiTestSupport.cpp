#include "UiTestSupport.h"

#include "TestKit.h"

#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>

void WindowTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  tarvelo::ui::CreateWindows();
  Main()->show();
  QApplication::processEvents();
}

void WindowTest::TearDown() {
  tarvelo::ui::DestroyWindows();
  QApplication::processEvents();
}

ModalDriver::ModalDriver(Handler fn, std::function<bool(QWidget*)> match) : fn_(std::move(fn)), match_(std::move(match)) {
  timer_.setInterval(5);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_.start();
}

void ModalDriver::Tick() {
  QWidget* w = QApplication::activeModalWidget();
  if (!w || !w->isVisible()) return;
  if (match_ && !match_(w)) {
    if (++ticks_ > 2000) {
      ADD_FAILURE() << "modal widget " << w->objectName().toStdString() << " left open";
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject(); else w->close();
    }
    return;
  }
  timer_.stop();
  handled_ = true;
  fn_(w);
}

ShownWindows::ShownWindows() { QCoreApplication::instance()->installEventFilter(this); }

ShownWindows::~ShownWindows() { QCoreApplication::instance()->removeEventFilter(this); }

QStringList ShownWindows::shown() {
  QCoreApplication::sendPostedEvents();
  return shown_;
}

bool ShownWindows::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (!w->isWindow()) return false;
  shown_ << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
  // Queued: the show may come before exec() starts the loop that would end.
  QMetaObject::invokeMethod(
      w,
      [w = QPointer<QWidget>(w)] {
        if (auto* d = qobject_cast<QDialog*>(w.data()))
          d->reject();
        else if (w)
          w->close();
      },
      Qt::QueuedConnection);
  return false;
}

void TypeAndAccept(QWidget* fileDialog, const QString& name) {
  auto* edit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(name);
  QTest::keyClick(edit, Qt::Key_Return);
}

void WriteFile(const QString& path, qint64 size, unsigned seed) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  QByteArray block(65536, '\0');
  unsigned x = seed * 2654435761u + 12345u;
  for (qint64 done = 0; done < size;) {
    for (char& c : block) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 24);
    }
    qint64 n = qMin<qint64>(block.size(), size - done);
    ASSERT_EQ(f.write(block.constData(), n), n);
    done += n;
  }
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

QString MakeArchive(const QString& dir, const QString& name, qint64 payloadSize, const QStringList& switches) {
  const QString payload = dir + QStringLiteral("/payload-") + name + QStringLiteral(".bin");
  WriteFile(payload, payloadSize);
  const QString archive = dir + QLatin1Char('/') + name;
  std::vector<std::string> argv = {SEVENZIP, "a", "-bd"};
  for (const QString& s : switches) argv.push_back(s.toStdString());
  argv.insert(argv.end(), {archive.toStdString(), payload.toStdString()});
  const testkit::Ran ran = testkit::Run(argv);
  EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
  return archive;
}

void WriteIcon(const QString& path) {
  // one 1 x 1 image, 32 bits: directory, BITMAPINFOHEADER, pixel, AND mask
  QByteArray ico;
  auto u16 = [&](int v) { ico.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
  auto u32 = [&](int v) { u16(v & 0xFFFF); u16((v >> 16) & 0xFFFF); };
  u16(0), u16(1), u16(1);
  ico.append(char(1)).append(char(1)).append(char(0)).append(char(0));
  u16(1), u16(32), u32(48), u32(22);
  u32(40), u32(1), u32(2), u16(1), u16(32);
  for (int i = 0; i < 6; ++i) u32(0);
  u32(0x00FF8000), u32(0);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(ico);
}

ReplaceAgreed::ReplaceAgreed() {
  timer_.setInterval(5);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->objectName() != QStringLiteral("ReplaceBox")) return;
    ++asked_;
    box->button(QMessageBox::Yes)->click();
  });
  timer_.start();
}

QString WindowRefusal() {
  QString text;
  ModalDriver box(
      [&](QWidget* w) {
        text = qobject_cast<QMessageBox*>(w)->text();
        QTest::keyClick(w, Qt::Key_Return);
      },
      [](QWidget* w) { return w->objectName() == QStringLiteral("ExceptionBox"); });
  ModalDriver finish([](QWidget*) { Finish()->reject(); }, [](QWidget* w) { return w == Finish(); });
  Main()->createButton->click();
  return text;
}
