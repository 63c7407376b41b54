#include <gtest/gtest.h>

#include "UiTestSupport.h"

namespace {
tarvelo::ui::TApplication* gApp = nullptr;
}

tarvelo::ui::TApplication& App() { return *gApp; }

int main(int argc, char** argv) {
  // The windows need no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  tarvelo::ui::TApplication app(argc, argv);
  app.Initialize();
  gApp = &app;
  return RUN_ALL_TESTS();
}
