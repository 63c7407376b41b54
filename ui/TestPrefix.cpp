#include "ui/TestPrefix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <cstring>

#include <QtGlobal>

#include "platform/File.h"
#include "platform/Folder.h"
#include "platform/Platform.h"
#include "platform/UniqueFd.h"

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

using Fd = UniqueFd;

int OpenFolderAt(int at, const char* name) { return platform::OpenBelow(at, name, O_RDONLY | O_DIRECTORY); }

// The prefix's users folder, the prefix taken as named but no link at its end.
int OpenUsers(const std::string& prefix) { return platform::OpenFolder(prefix + "/drive_c/users", O_NOFOLLOW); }

// The names in a folder, read through its descriptor.
std::vector<std::string> NamesIn(int folder) {
  std::vector<std::string> names;
  const int copy = dup(folder);
  if (copy < 0) return names;
  DIR* d = fdopendir(copy);
  if (!d) {
    close(copy);
    return names;
  }
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  return names;
}

// A menu file whole; nothing when it cannot be read (or is past any menu file's size).
std::string ReadSmallFile(const std::filesystem::path& path) {
  try {
    return platform::ReadWholeFile(path.string(), 1 << 20);
  } catch (const platform::FileError&) {
    return {};
  }
}

// Whether a .desktop file starts a program in `prefix`, as the menu builder
// writes it: Exec=env WINEPREFIX="<prefix>" wine ...
bool StartsInPrefix(const std::filesystem::path& entry, const std::string& prefix) {
  std::error_code ec;
  if (entry.extension() != ".desktop" || !std::filesystem::is_regular_file(std::filesystem::symlink_status(entry, ec)))
    return false;
  const std::string text = ReadSmallFile(entry);
  return text.find("WINEPREFIX=\"" + prefix + "\"") != std::string::npos ||
         text.find("WINEPREFIX=" + prefix + " ") != std::string::npos;
}

std::string XmlText(std::string s) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, std::strlen(from), to);
  return s;
}

// The desktop files a .menu file includes.
std::vector<std::string> MenuFilenames(const std::string& menu) {
  std::vector<std::string> names;
  const std::string open = "<Filename>", close = "</Filename>";
  for (std::size_t at = menu.find(open); at != std::string::npos; at = menu.find(open, at + 1)) {
    const std::size_t end = menu.find(close, at);
    if (end == std::string::npos) break;
    names.push_back(XmlText(menu.substr(at + open.size(), end - at - open.size())));
  }
  return names;
}

std::string EnvironmentOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? std::string(v) : fallback;
}

}  // namespace

// Translated where it is shown, with the finish dialog's texts.
const char* const kWineMissingText = QT_TRANSLATE_NOOP(
    "FinishDialog", "测试需要 Wine 来运行 Windows 程序。\n请安装 wine64 软件包：sudo apt install wine64");

const char* const kTestDllOverrides = "winemenubuilder.exe=d;mscoree,mshtml=";

const char* const kShellFolders[7] = {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos", "Templates"};

int MendShellFolders(const std::string& prefix) {
  int replaced = 0;
  Fd users(OpenUsers(prefix));
  if (users.get() < 0) return 0;
  for (const std::string& user : NamesIn(users.get())) {
    if (user == "Public") continue;
    Fd home(OpenFolderAt(users.get(), user.c_str()));
    if (home.get() < 0) continue;
    for (const char* folder : kShellFolders) {
      struct stat st;
      if (fstatat(home.get(), folder, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
          unlinkat(home.get(), folder, 0) == 0)
        ++replaced;
      mkdirat(home.get(), folder, 0755);
      Fd made(OpenFolderAt(home.get(), folder));
      if (made.get() < 0) continue;
      Fd keep(platform::OpenBelow(made.get(), ".tarvelo-keep", O_WRONLY | O_CREAT, 0644));
    }
  }
  return replaced;
}

std::vector<std::string> RemoveMenuEntries(const std::string& prefix, const std::string& dataHome,
                                           const std::string& configHome, const std::string& desktopFolder) {
  namespace fs = std::filesystem;
  std::vector<std::string> removed;
  std::set<std::string> removedIds;  // as menus name them: the path below applications/, "/" as "-"
  std::error_code ec;
  const fs::path applications = fs::path(dataHome) / "applications";
  std::vector<fs::path> ours;
  for (fs::recursive_directory_iterator it(applications / "wine", ec), end; !ec && it != end; it.increment(ec))
    if (StartsInPrefix(it->path(), prefix)) ours.push_back(it->path());
  for (const fs::path& entry : ours) {
    if (!fs::remove(entry, ec)) continue;
    removed.push_back(entry.string());
    std::string id = entry.lexically_relative(applications).string();
    for (char& c : id)
      if (c == '/') c = '-';
    removedIds.insert(id);
  }
  ours.clear();
  for (fs::directory_iterator it(desktopFolder, ec), end; !ec && it != end; it.increment(ec))
    if (StartsInPrefix(it->path(), prefix)) ours.push_back(it->path());
  for (const fs::path& entry : ours)
    if (fs::remove(entry, ec)) removed.push_back(entry.string());
  ours.clear();
  for (fs::directory_iterator it(fs::path(configHome) / "menus" / "applications-merged", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().extension() != ".menu" || !fs::is_regular_file(it->symlink_status(ec))) continue;
    const std::vector<std::string> names = MenuFilenames(ReadSmallFile(it->path()));
    bool onlyOurs = !names.empty();
    for (const std::string& name : names) onlyOurs = onlyOurs && removedIds.count(name);
    if (onlyOurs) ours.push_back(it->path());
  }
  for (const fs::path& menu : ours)
    if (fs::remove(menu, ec)) removed.push_back(menu.string());
  return removed;
}

void MendTestPrefix(const std::string& prefix) {
  const std::string home = EnvironmentOr("HOME", "/nonexistent");
  MendShellFolders(prefix);
  RemoveMenuEntries(prefix, platform::UserDataDirectory(), EnvironmentOr("XDG_CONFIG_HOME", home + "/.config"),
                    EnvironmentOr("XDG_DESKTOP_DIR", home + "/Desktop"));
}

std::string PrefixDesktopFolder(const std::string& prefix, const std::string& user) {
  std::string only = user;
  Fd users(OpenUsers(prefix));
  if (users.get() >= 0) {
    std::vector<std::string> names = NamesIn(users.get());
    std::erase(names, std::string("Public"));
    if (names.size() == 1) only = names[0];
  }
  return prefix + "/drive_c/users/" + only + "/Desktop";
}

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

std::string TestPrefixRegistry(const std::string& font) {
  return FontReplacementRegistry(font) +
         "\r\n[HKEY_CURRENT_USER\\Software\\Wine\\DllOverrides]\r\n\"winemenubuilder.exe\"=\"\"\r\n";
}

}  // namespace tarvelo::ui
