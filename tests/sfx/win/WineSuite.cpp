#include "WineSuite.h"

#include <gtest/gtest.h>

#include <iostream>

namespace wine_test {
namespace {

WinePrefix* gPrefix = nullptr;

class WineEnvironment : public ::testing::Environment {
 public:
  explicit WineEnvironment(fs::path wine) : wine_(std::move(wine)) {}
  void SetUp() override {
    std::string error;
    if (!prefix_.Create(wine_, &error)) {
      prefix_.Destroy();
      FAIL() << "wine prefix: " << error;
    }
    gPrefix = &prefix_;
  }
  void TearDown() override {
    gPrefix = nullptr;
    prefix_.Destroy();
  }

 private:
  fs::path wine_;
  WinePrefix prefix_;
};

}  // namespace

WinePrefix* SuitePrefix() { return gPrefix; }

void WineTest::SetUp() {
  ASSERT_NE(SuitePrefix(), nullptr) << "no wine prefix";
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  work_ = SuitePrefix()->root() / "work" / name;
  fs::create_directories(work_);
  setenv("TARVELO_LOG", WinPath(work_ / "module.log").c_str(), 1);
}

void WineTest::TearDown() {
  if (!HasFailure() || !SuitePrefix()) return;
  for (const fs::path& record : {Work("script.txt"), Work("module.log")}) {
    if (fs::exists(record)) std::cout << "---- " << record.string() << "\n" << ReadFile(record) << "\n";
  }
  // The end of wine's log: its errors from this test and the ones before.
  std::string wine = ReadFile(SuitePrefix()->log());
  if (wine.size() > 4000) wine = wine.substr(wine.size() - 4000);
  std::cout << "---- " << SuitePrefix()->log().string() << " (end)\n" << wine << "\n";
}

int RunWineSuite(int argc, char** argv, const std::function<int()>& check) {
  ::testing::InitGoogleTest(&argc, argv);
  fs::path wine = FindWine();
  if (wine.empty()) {
    std::cout << "SKIPPED: wine64 is not installed (Debian package wine64), so no Windows program can run.\n";
    return 77;
  }
  if (check)
    if (int code = check()) return code;
  ::testing::AddGlobalTestEnvironment(new WineEnvironment(wine));
  return RUN_ALL_TESTS();
}

int Require7zz() {
  if (RunProcess({"7zz", "--help"}, "/dev/null") >= 0) return 0;
  std::cerr << "7zz is missing (Debian package 7zip)\n";
  return 1;
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace wine_test
