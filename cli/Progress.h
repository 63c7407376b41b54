#pragma once
// tarvelo-cli's progress on standard error. On a terminal a bar redraws
// itself; in a log (standard error not a terminal) each step is one line and
// its percentage at most one more line per 5% or per 5 seconds (and 100%), so a
// gigabyte does not fill a CI log. Quiet shows nothing.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "config/CodePage.h"

namespace tarvelo::cli {

class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit Progress(bool quiet);
  // For tests: where the lines go, whether that is a terminal, and the clock.
  Progress(bool quiet, std::FILE* to, bool terminal, Clock clock);
  ~Progress() { Finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // A new step: `word` in UTF-8 (pipeline::Word, StepWords.h), `detail` (a path) already in
  // the locale's character set, shown after it.
  void Step(const std::string& word, const std::string& detail = "");
  // How far the step is, 0 to 100.
  void Percent(int percent);
  // Ends a bar's line on a terminal; a later step starts a fresh one.
  void Finish();

 private:
  void Line(int percent);
  void Redraw();

  bool quiet_;
  std::FILE* to_;
  bool terminal_;
  Clock clock_;
  CodePage locale_;
  bool open_ = false;
  std::string shown_;
  int percent_ = -1;
  int printed_ = -1;  // the last percentage written as a line
  std::chrono::steady_clock::time_point printedAt_{};
};

}  // namespace tarvelo::cli
