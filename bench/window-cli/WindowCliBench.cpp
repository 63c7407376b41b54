// One request built by the real window (offscreen, progress bar and all) and
// by tarvelo-cli --settings with the project the window saved, in turns: the
// window should take within 5% of the CLI. Both installers are compared.
//   tarvelo-window-cli-bench <archive-or-folder> <work-dir> <tarvelo-cli> [runs]
#include <QApplication>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "ui/Application.h"
#include "ui/FinishDialog.h"
#include "ui/MainWindow.h"

using namespace tarvelo::ui;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Closes the finish dialog as soon as it shows: the end of the run.
class FinishCloser : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    FinishDialog* finish = Windows().finish;
    if (o == finish && e->type() == QEvent::Show) QTimer::singleShot(0, finish, [finish] { finish->done(1); });
    return false;
  }
};

// A message box in place of the finish dialog ends the benchmark saying what
// it says, rather than waiting for a click that never comes.
void WatchForMessages() {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::fprintf(stderr, "the window says: %s\n", box->text().toUtf8().constData());
      std::_Exit(1);
    }
  });
  timer->start(200);
}

double TimeWindow(const std::string& out) {
  std::remove(out.c_str());
  Windows().main->installerEdit->setText(QString::fromStdString(out));
  FinishCloser closer;
  Windows().finish->installEventFilter(&closer);
  QElapsedTimer t;
  t.start();
  Windows().main->createButton->click();
  const double s = t.nsecsElapsed() / 1e9;
  Windows().finish->removeEventFilter(&closer);
  return s;
}

double TimeCli(const std::string& cli, const std::string& project, const std::string& out) {
  std::remove(out.c_str());
  QElapsedTimer t;
  t.start();
  const tarvelo::platform::RunProgramOutcome r =
      tarvelo::platform::RunProgram({cli, "--quiet", "--settings", project, "--output", out});
  const double s = t.nsecsElapsed() / 1e9;
  if (!r.Succeeded()) std::fprintf(stderr, "tarvelo-cli failed: %s\n", r.errors.c_str());
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: tarvelo-window-cli-bench <archive-or-folder> <work-dir> <tarvelo-cli> [runs]\n");
    return 2;
  }
  const std::string input = argv[1], dir = argv[2], cli = argv[3];
  const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
  app.Initialize();
  CreateWindows();
  Windows().main->show();
  QApplication::processEvents();
  WatchForMessages();

  Windows().main->archiveEdit->setText(QString::fromStdString(input));
  const std::string project = dir + "/request.json", outWindow = dir + "/window.exe", outCli = dir + "/cli.exe";
  Windows().main->installerEdit->setText(QString::fromStdString(outWindow));
  if (!Windows().main->SaveProject(QString::fromStdString(project))) return 1;
  std::vector<double> window, cli_;
  // Turns alternate so that neither always follows the other's write-back.
  for (int i = 0; i < runs; ++i) {
    if (i % 2 == 0) {
      window.push_back(TimeWindow(outWindow));
      cli_.push_back(TimeCli(cli, project, outCli));
    } else {
      cli_.push_back(TimeCli(cli, project, outCli));
      window.push_back(TimeWindow(outWindow));
    }
    std::printf("run %d: window %.2f s, cli %.2f s\n", i + 1, window.back(), cli_.back());
    std::fflush(stdout);
  }
  const bool same = ReadAll(outWindow) == ReadAll(outCli) && !ReadAll(outCli).empty();
  const double w = Median(window), c = Median(cli_);
  std::printf("%d runs, medians: window %.2f s, tarvelo-cli %.2f s, window/cli = %.3f (goal: at most 1.05)\n", runs, w,
              c, w / c);
  std::printf("installers %s\n", same ? "byte-identical" : "DIFFER");
  std::remove(outWindow.c_str());
  std::remove(outCli.c_str());
  DestroyWindows();
  return same ? 0 : 1;
}
