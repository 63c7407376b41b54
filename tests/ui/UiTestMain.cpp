#include <gtest/gtest.h>

#include "UiTestSupport.h"

namespace {
tarvelo::ui::Application* gApp = nullptr;
}

tarvelo::ui::Application& App() { return *gApp; }

int main(int argc, char** argv) {
  // The windows need no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The recent projects go to a config folder of the run's own, not the user's.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  ::testing::InitGoogleTest(&argc, argv);
  tarvelo::ui::Application app(argc, argv);
  app.Initialize();
  gApp = &app;
  return RUN_ALL_TESTS();
}
