#pragma once
// A GoogleTest program whose tests share one fresh wine prefix: wineboot takes
// seconds, so a suite boots it once.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "WineHarness.h"

namespace wine_test {

// The suite's prefix; null before the suite's set-up or when it failed.
WinePrefix* SuitePrefix();

// Runs the tests; exit code 77 (skipped) with a message when wine is missing.
// `check`, when given, runs first and may refuse with a non-zero code.
int RunWineSuite(int argc, char** argv, const std::function<int()>& check = {});

// A test with a folder of its own under the suite's prefix, named after it.
// The module's record goes to module.log there (TARVELO_LOG); a failed test
// prints it, with the record its programs wrote (script.txt) and wine's log.
class WineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const WinePrefix& prefix() const { return *SuitePrefix(); }
  fs::path Work(const std::string& rel = "") const { return rel.empty() ? work_ : work_ / rel; }

 private:
  fs::path work_;
};

// The suite's check for suites that make archives: 0 when 7zz runs, else 1
// with a message naming its package.
int Require7zz();

// A JSON string literal of s.
std::string JsonString(const std::string& s);

}  // namespace wine_test
