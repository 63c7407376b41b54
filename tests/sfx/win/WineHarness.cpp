#include "WineHarness.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "TestKit.h"

namespace wine_test {

int RunProcess(const std::vector<std::string>& argv, const fs::path& log, std::chrono::seconds timeout) {
  testkit::RunOptions options;
  options.log = log;
  options.timeout = timeout;
  testkit::Ran ran = testkit::Run(argv, options);
  return ran.timedOut ? -2 : ran.status;
}

fs::path FindWine() {
  if (const char* w = std::getenv("TARVELO_WINE"); w && *w) return w;
  if (fs::exists("/usr/lib/wine/wine64")) return "/usr/lib/wine/wine64";
  if (const char* path = std::getenv("PATH")) {
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':'))
      if (!dir.empty() && access((fs::path(dir) / "wine64").c_str(), X_OK) == 0) return fs::path(dir) / "wine64";
  }
  return {};
}

bool WinePrefix::Create(const fs::path& wine, std::string* error) {
  wine_ = wine;
  server_ = wine.parent_path() / "wineserver";
  if (!fs::exists(server_)) server_ = "wineserver";
  try {
    folder_ = std::make_unique<testkit::ScratchDir>();
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  root_ = folder_->path();
  fs::create_directories(home() / "Desktop");
  fs::create_directories(root_ / "prefix");
  setenv("WINEPREFIX", (root_ / "prefix").c_str(), 1);
  setenv("HOME", home().c_str(), 1);
  // Wine's own errors stay in the log: a failure may be wine's.
  setenv("WINEDEBUG", "err+all", 1);
  setenv("WINEDLLOVERRIDES", "winemenubuilder.exe=d;mscoree=;mshtml=", 1);
  setenv("WINESERVER", server_.c_str(), 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // One server for the whole suite: each run then takes a fraction of a second.
  if (RunProcess({server_.string(), "-p"}, log()) != 0) {
    *error = "wineserver -p failed";
    return false;
  }
  if (RunProcess({wine_.string(), "wineboot", "--init"}, log(), std::chrono::seconds(300)) != 0) {
    *error = "wineboot --init failed, see " + log().string();
    return false;
  }
  // Without a display a message box would fail; the null driver lets windows exist unseen.
  if (RunBuiltin({"reg", "add", "HKCU\\Software\\Wine\\Drivers", "/v", "Graphics", "/d", "null", "/f"}) != 0) {
    *error = "cannot select the null graphics driver";
    return false;
  }
  // The desktop process wineboot left running was started without a driver;
  // a fresh server makes the next window start one with the null driver.
  RunProcess({server_.string(), "-k"}, log());
  RunProcess({server_.string(), "-w"}, log(), std::chrono::seconds(30));
  if (RunProcess({server_.string(), "-p"}, log()) != 0) {
    *error = "wineserver -p failed after wineboot";
    return false;
  }
  return true;
}

void WinePrefix::Destroy() {
  if (root_.empty()) return;
  RunProcess({server_.string(), "-k"}, log());
  RunProcess({server_.string(), "-w"}, log(), std::chrono::seconds(30));
  folder_.reset();
  root_.clear();
}

int WinePrefix::Run(const fs::path& program, const std::vector<std::string>& args, std::chrono::seconds timeout) const {
  std::vector<std::string> argv{wine_.string(), program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, log(), timeout);
}

int WinePrefix::RunBuiltin(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{wine_.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, log());
}

std::string WinPath(const fs::path& unix) {
  std::string s = "Z:" + fs::absolute(unix).lexically_normal().string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

fs::path UnixPathOnC(const WinePrefix& prefix, const std::string& windows) {
  std::string s = windows;
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
  if (s.size() < 3 || (s[0] != 'C' && s[0] != 'c') || s[1] != ':') return {};
  std::string rest = s.substr(3);
  for (char& c : rest)
    if (c == '\\') c = '/';
  // The prefix keeps the case of the names it made; look each part up without case.
  fs::path p = prefix.driveC();
  std::stringstream parts(rest);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    fs::path next = p / part;
    if (!fs::exists(next) && fs::is_directory(p)) {
      for (const auto& e : fs::directory_iterator(p))
        if (strcasecmp(e.path().filename().c_str(), part.c_str()) == 0) next = e.path();
    }
    p = next;
  }
  return p;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

std::uint32_t Crc32(const void* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace wine_test
