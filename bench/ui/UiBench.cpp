// A create request through the real window (offscreen) against cat on the
// same archive, in turns, in one run: the pump after every chunk must leave
// at least nine tenths of cat's throughput. The same request without any
// window (status and pump doing nothing) shows where the time goes.
//   tarvelo-ui-bench <archive> <output-dir> [runs]
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/Assembly.h"
#include "ui/Application.h"
#include "ui/FinishDialog.h"
#include "ui/MainWindow.h"

using namespace tarvelo::ui;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double TimeCat(const std::string& archive, const std::string& out) {
  QElapsedTimer t;
  t.start();
  const std::string cmd = "cat '" + archive + "' > '" + out + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cat failed\n");
  return t.nsecsElapsed() / 1e9;
}

// Notes when the finish dialog opens (the end of the copy) and closes it.
class FinishCloser : public QObject {
 public:
  QElapsedTimer clock;
  double seconds = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == Windows().finish && e->type() == QEvent::Show) {
      seconds = clock.nsecsElapsed() / 1e9;
      QTimer::singleShot(0, Windows().finish, [] { Windows().finish->done(1); });
    }
    return false;
  }
};

double TimeWindow(const QString& archive, const QString& out, long& statusTexts) {
  Windows().main->archiveEdit->setText(archive);
  Windows().main->installerEdit->setText(out);
  statusTexts = 0;
  auto c = QObject::connect(Windows().main->statusLine, &StatusLine::textSet, [&] { ++statusTexts; });
  FinishCloser closer;
  Windows().finish->installEventFilter(&closer);
  closer.clock.start();
  Windows().main->createButton->click();
  Windows().finish->removeEventFilter(&closer);
  QObject::disconnect(c);
  return closer.seconds;
}

double TimeBare(const std::string& archive, const std::string& out) {
  tarvelo::InstallerSettings s = Windows().main->ReadSettings();
  s.ArchiveFile = archive;
  s.SfxFile = out;
  QElapsedTimer t;
  t.start();
  tarvelo::AssembleInstaller(s, [](const tarvelo::BuildStatus&) {}, [] {});
  return t.nsecsElapsed() / 1e9;
}

// The window's share without any copy: n status texts (worded as the window
// words a copied chunk) and pumps, apart and together, in seconds.
struct Overhead {
  double pumps, texts, both;
};
Overhead MeasureOverhead(long n) {
  auto sink = [&](long i) {
    Windows().main->statusLine->setText(QCoreApplication::translate("MainWindow", "已转换") + QString::number(i * 131) +
                                        QStringLiteral("K"));
  };
  Overhead o{};
  QElapsedTimer t;
  t.start();
  for (long i = 0; i < n; ++i) QCoreApplication::processEvents();
  o.pumps = t.nsecsElapsed() / 1e9;
  t.restart();
  for (long i = 0; i < n; ++i) sink(i);
  o.texts = t.nsecsElapsed() / 1e9;
  QCoreApplication::processEvents();
  t.restart();
  for (long i = 0; i < n; ++i) {
    sink(i);
    QCoreApplication::processEvents();
  }
  o.both = t.nsecsElapsed() / 1e9;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: tarvelo-ui-bench <archive> <work-dir> [runs]\n");
    return 2;
  }
  const std::string archive = argv[1];
  const std::string dir = argv[2];
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  app.Initialize();
  CreateWindows();
  Windows().main->show();
  QApplication::processEvents();

  const std::string outWindow = dir + "/out-window.exe", outCat = dir + "/out-cat.exe", outBare = dir + "/out-bare.exe";
  TimeCat(archive, outCat);  // warm the cache
  std::vector<double> cat, window, bare;
  long texts = 0;
  // The order turns from run to run so that none of the three always follows
  // another's write-back; every output is removed before it is written again.
  for (int i = 0; i < runs; ++i) {
    for (int k = 0; k < 3; ++k) {
      switch ((i + k) % 3) {
        case 0:
          std::remove(outCat.c_str());
          cat.push_back(TimeCat(archive, outCat));
          break;
        case 1:
          std::remove(outWindow.c_str());
          window.push_back(
              TimeWindow(QString::fromStdString(archive), QString::fromStdString(outWindow), texts));
          break;
        case 2:
          std::remove(outBare.c_str());
          bare.push_back(TimeBare(archive, outBare));
          break;
      }
    }
  }
  const double size = static_cast<double>(QFileInfo(QString::fromStdString(archive)).size()) / (1024.0 * 1024.0);
  const double c = Median(cat), w = Median(window), b = Median(bare);
  std::printf("archive %.0f MiB, %d runs, medians:\n", size, runs);
  std::printf("  cat                 %7.3f s  %7.0f MiB/s\n", c, size / c);
  std::printf("  window (offscreen)  %7.3f s  %7.0f MiB/s  (%ld status texts)\n", w, size / w, texts);
  std::printf("  no window           %7.3f s  %7.0f MiB/s\n", b, size / b);
  const Overhead o = MeasureOverhead(texts);
  std::printf("  without a copy, %ld times: pump %.3f s, status text %.3f s, both %.3f s (%.1f us a chunk)\n", texts,
              o.pumps, o.texts, o.both, 1e6 * o.both / texts);
  std::printf("window throughput / cat throughput = %.3f (goal: at least 0.9)\n", c / w);
  std::printf("share of the window's time in status line and pump: %.1f %%\n", 100.0 * (w - b) / w);
  std::remove(outWindow.c_str());
  std::remove(outCat.c_str());
  std::remove(outBare.c_str());
  DestroyWindows();
  return 0;
}
