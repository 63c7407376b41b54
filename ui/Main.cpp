// Tarvelo: turns a 7z archive into a Windows self-extracting installer.
#include "ui/Application.h"

int main(int argc, char** argv) {
  tarvelo::ui::TApplication app(argc, argv);
  return tarvelo::ui::Run(app);
}
