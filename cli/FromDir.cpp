#include "cli/FromDir.h"

#include <vector>

#include "cli/Steps.h"
#include "platform/Process.h"

namespace tarvelo::cli {

std::string FirstLine(const std::string& text, const std::string& fallback) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    std::size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) return line.substr(start);
    at = end + 1;
  }
  return fallback;
}

std::vector<std::string> PackArguments(const std::string& archive, int level) {
  return {"7zz", "a", "-t7z", "-mx=" + std::to_string(level), "-ms=on", "-mmt=2", "-mtm=on", "-mtc=off", "-mta=off",
          "-stl", "-y", "-bso0", "-bsp1", "--", archive, "*"};
}

void PackFolder(const std::string& folder, const std::string& archive, int level,
                const std::function<void(int)>& percent) {
  platform::RunProgramOptions options;
  options.workingDirectory = folder;
  // 7zz redraws "NN% ..." with backspaces; the number before a '%' is the progress.
  std::string digits;
  int last = -1;
  options.onOutput = [&](std::string_view piece) {
    for (char c : piece) {
      if (c >= '0' && c <= '9') {
        if (digits.size() < 3) digits += c;
        continue;
      }
      if (c == '%' && !digits.empty()) {
        int p = std::stoi(digits);
        if (p != last && p <= 100 && percent) percent(p);
        last = p;
      }
      digits.clear();
    }
  };
  platform::RunProgramOutcome run = platform::RunProgram(PackArguments(archive, level), options);
  if (run.notFound) throw StepError(kExitToolMissing, "7zz was not found on PATH (install the Debian package 7zip)");
  if (!run.started) throw StepError(kExitPackFailed, "cannot pack " + folder + ": " + run.problem);
  if (!run.Succeeded()) {
    std::string status = run.signal ? "was ended by signal " + std::to_string(run.signal)
                                    : "ended with status " + std::to_string(run.exitCode);
    throw StepError(kExitPackFailed,
                    "7zz could not pack " + folder + " (" + status + "): " + FirstLine(run.errors, "no message"));
  }
}

}  // namespace tarvelo::cli
