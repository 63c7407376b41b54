// Tarvelo: turns a 7z archive into a Windows self-extracting installer.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TarveloVersion.h"

#include "ui/Application.h"
#include "ui/MainWindow.h"

namespace {

// Without any display Qt can only abort; say what to do instead.
bool DisplayMissing() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* v = std::getenv(name);
    if (v && *v) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit makes a write fail (EFBIG), as a full disk does, instead of ending the program mid-write.
  std::signal(SIGXFSZ, SIG_IGN);
  // The one argument it answers, for package managers and bug reports.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tarvelo %s\n", TARVELO_VERSION);
    return 0;
  }
  if (DisplayMissing()) {
    std::fprintf(stderr,
                 "tarvelo: no display to open the window on.\n"
                 "Start it on a virtual display with `xvfb-run -a tarvelo`, or use tarvelo-cli.\n");
    return 1;
  }
  // One argument: a project file to open (`tarvelo app.json`, the desktop
  // entry's %f). Qt gets none, so that none of its own options (-style,
  // -platform, ...) changes anything.
  const QString project = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  tarvelo::ui::Application app(qtArgc, qtArgv);
  return tarvelo::ui::Run(app, [&] {
    tarvelo::ui::CreateWindows();
    MainWindow* window = tarvelo::ui::Windows().main;
    if (!project.isEmpty() && window) window->OpenProject(project);
  });
}
