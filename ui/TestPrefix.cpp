#include "ui/TestPrefix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/Platform.h"

namespace tarvelo::ui {
namespace {

// Families that hold the Simplified Chinese the module's dialogs need, as
// fontconfig (and so wine) names them; the Debian packages that ship them
// are the package's font dependency.
const char* const kChineseFonts[] = {
    "Noto Sans CJK SC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "Noto Serif CJK SC", "AR PL UMing CN",
};

// The faces the module's dialogs and message boxes ask for, by their
// English and their Chinese names.
const char* const kReplacedFaces[] = {
    "MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif", "Tahoma", "Segoe UI",
    "SimSun",       "NSimSun",        "Microsoft YaHei", "宋体",     "新宋体",
    "微软雅黑",
};

std::string RegString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool Executable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

const char* const kWineMissingText =
    "测试需要 Wine 来运行 Windows 程序。\n请安装 wine64 软件包：sudo apt install wine64";

std::string TestPrefixPath(const std::string& userDataDirectory) { return userDataDirectory + "/tarvelo/wineprefix"; }

std::string TestPrefixPath() { return TestPrefixPath(platform::UserDataDirectory()); }

std::string PickChineseFont(const std::vector<std::string>& installed) {
  for (const char* want : kChineseFonts)
    for (const std::string& family : installed)
      if (family == want) return family;
  return {};
}

std::string FontReplacementRegistry(const std::string& font) {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n";
  for (const char* face : kReplacedFaces) text += RegString(face) + "=" + RegString(font) + "\r\n";
  return text;
}

std::string FindWineLoader() {
  const char* path = std::getenv("PATH");
  return FindWineLoader("/usr/lib/wine/wine64", path ? path : "/usr/bin:/bin");
}

std::string FindWineLoader(const std::string& fixedLoader, const std::string& dirs) {
  if (Executable(fixedLoader)) return fixedLoader;
  for (const char* name : {"wine64", "wine"}) {
    std::size_t start = 0;
    while (start <= dirs.size()) {
      std::size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      std::string dir = dirs.substr(start, end - start);
      if (!dir.empty() && dir[0] == '/' && Executable(dir + "/" + name)) return dir + "/" + name;
      start = end + 1;
    }
  }
  return {};
}

}  // namespace tarvelo::ui
