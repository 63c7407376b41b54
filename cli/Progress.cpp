#include "cli/Progress.h"

#include <unistd.h>

#include "platform/Platform.h"

namespace tarvelo::cli {
namespace {

constexpr int kLineStep = 5;  // percent
constexpr auto kLineEvery = std::chrono::seconds(5);
constexpr const char* kBarFull = "##############################";
constexpr const char* kBarEmpty = "..............................";
constexpr int kBarWidth = 30;

}  // namespace

Progress::Progress(bool quiet)
    : Progress(quiet, stderr, isatty(STDERR_FILENO) == 1, [] { return std::chrono::steady_clock::now(); }) {}

Progress::Progress(bool quiet, std::FILE* to, bool terminal, Clock clock)
    : quiet_(quiet), to_(to), terminal_(terminal), clock_(std::move(clock)), locale_(platform::LocaleCodeSet()) {}

void Progress::Step(const std::string& word, const std::string& detail) {
  if (quiet_) return;
  Finish();
  shown_ = locale_.FromUtf8Lossy(word);
  if (!detail.empty()) shown_ += " " + detail;
  percent_ = printed_ = -1;
  if (terminal_) {
    Redraw();
  } else {
    std::fprintf(to_, "%s\n", shown_.c_str());
    std::fflush(to_);
    printedAt_ = clock_();
  }
}

void Progress::Percent(int percent) {
  if (quiet_ || percent == percent_) return;
  percent_ = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  if (terminal_) {
    Redraw();
    return;
  }
  auto now = clock_();
  // The end of a step always shows.
  if (percent_ > printed_ && (percent_ - (printed_ < 0 ? 0 : printed_) >= kLineStep || now - printedAt_ >= kLineEvery ||
                              percent_ == 100)) {
    Line(percent_);
    printedAt_ = now;
  }
}

void Progress::Line(int percent) {
  std::fprintf(to_, "%s %d%%\n", shown_.c_str(), percent);
  std::fflush(to_);
  printed_ = percent;
}

void Progress::Finish() {
  if (open_) std::fputc('\n', to_);
  open_ = false;
}

void Progress::Redraw() {
  std::fputs("\r\033[K", to_);
  if (percent_ >= 0) {
    int filled = percent_ * kBarWidth / 100;
    std::fprintf(to_, "[%.*s%.*s] %3d%% ", filled, kBarFull, kBarWidth - filled, kBarEmpty, percent_);
  }
  std::fputs(shown_.c_str(), to_);
  std::fflush(to_);
  open_ = true;
}

}  // namespace tarvelo::cli
