// The module's built-in texts under wine: Simplified Chinese where the user's
// UI language is Chinese, English otherwise; a text from the block wins.
// Wine takes the UI language from the Unix locale (LC_ALL, LC_MESSAGES,
// LANG) when a program starts, and only from a locale that exists: the suite
// compiles zh_CN.UTF-8 into a folder of its own (LOCPATH), so neither root
// nor the machine's locale list is needed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "ExitCode.h"
#include "WineHarness.h"
#include "WineSuite.h"

namespace {

using namespace wine_test;

const fs::path kBin = TARVELO_BIN_DIR;
std::unique_ptr<testkit::ScratchDir> gLocaleDir;
fs::path gLocales;  // LOCPATH with zh_CN.UTF-8

int MakeChineseLocale() {
  if (int code = Require7zz()) return code;
  gLocaleDir = std::make_unique<testkit::ScratchDir>();
  gLocales = gLocaleDir->path();
  int rc = RunProcess({"localedef", "-i", "zh_CN", "-f", "UTF-8", (gLocales / "zh_CN.UTF-8").string()},
                      gLocales / "localedef.log");
  // localedef warns (exit 1) on some of glibc's own sources; the locale is made all the same.
  if (rc < 0 || !fs::exists(gLocales / "zh_CN.UTF-8" / "LC_MESSAGES")) {
    std::cerr << "cannot compile the zh_CN.UTF-8 locale (localedef, Debian package locales):\n"
              << ReadFile(gLocales / "localedef.log");
    return 1;
  }
  return 0;
}

// The locale for one run of a Windows program; the suite's own comes back after.
class Locale {
 public:
  explicit Locale(const char* name) {
    setenv("LC_ALL", name, 1);
    setenv("LOCPATH", gLocales.c_str(), 1);
  }
  ~Locale() {
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LOCPATH");
  }
};

constexpr const char kChinese[] = "zh_CN.UTF-8", kEnglish[] = "C.UTF-8";

class TextsTest : public WineTest {
 protected:
  fs::path MakeInstaller(const std::string& name) {
    WriteFile(Work("src/a.txt"), "hello, hello, hello\n");
    fs::path archive = Work(name + ".7z");
    EXPECT_EQ(RunProcess({"7zz", "a", "-bd", "-y", "-mx0", archive.string(), Work("src/a.txt").string()},
                         Work("7zz.log")),
              0);
    fs::path json = Work(name + ".json"), exe = Work(name + ".exe");
    WriteFile(json, "{\"Display\": false, \"Title\": \"TvlTexts\", \"BeginPrompt\": \"\", \"GuiFlags\": 2, "
                    "\"ExtractDir\": " + JsonString(WinPath(Work("target"))) + "}");
    EXPECT_EQ(RunProcess({(kBin / "tarvelo-cli").string(), "--settings", json.string(), "--archive", archive.string(),
                          "--output", exe.string(), "--codepage", "UTF-8", "--quiet"},
                         Work("cli.log")),
              0)
        << ReadFile(Work("cli.log"));
    return exe;
  }

  // Runs the installer in `locale`; *box gets the text of the box it shows
  // (captioned TvlTexts), then its buttons' captions, one a line.
  int RunShowingBox(const char* locale, const fs::path& exe, const std::vector<std::string>& args, std::string* box) {
    Locale l(locale);
    fs::path out = Work("box.txt");
    fs::remove(out);
    int reader = -3;
    std::thread read([&] { reader = prefix().Run(kBin / "module-test-box-reader.exe", {"TvlTexts", WinPath(out)}); });
    int code = prefix().Run(exe, args);
    read.join();
    EXPECT_EQ(reader, 0) << "no box was shown";
    *box = ReadFile(out);
    return code;
  }
};

TEST_F(TextsTest, BuiltInTextsFollowTheUiLanguageAndTheBlockWins) {
  fs::path plain = MakeInstaller("plain");
  const std::string bytes = ReadFile(plain);
  const std::size_t end = bytes.rfind(";!@InstallEnd@!");  // the block's, not the module's own copy
  ASSERT_NE(end, std::string::npos);
  // The same installer with its one file's stored bytes spoiled: a CRC mismatch.
  fs::path damaged = Work("damaged.exe");
  std::string spoiled = bytes;
  spoiled[end + std::strlen(";!@InstallEnd@!") + 32] ^= 1;
  WriteFile(damaged, spoiled);
  // And with a help text of its own (the builder writes none: added to the block here).
  fs::path ownHelp = Work("own-help.exe");
  WriteFile(ownHelp, bytes.substr(0, end) + "HelpText=\"Own help\"\r\n" + bytes.substr(end));

  const struct {
    const char* locale;
    fs::path exe;
    std::vector<std::string> args;
    int exitCode;
    std::string starts;  // the box's text begins so
    std::string button;  // wine's own caption of the box's button: the language took
  } cases[] = {
      {kChinese, plain, {"/?"}, sfxcore::kInstalled, "用法：安装程序 [选项]\n\n-y 或 /S\n    静默安装", "确定"},
      {kEnglish, plain, {"/?"}, sfxcore::kInstalled, "Usage: setup [options]\n\n-y or /S\n    Silent", "OK"},
      {kChinese, damaged, {}, sfxcore::kDamaged, "CRC 校验失败，文件已损坏：a.txt\n", "确定"},
      {kEnglish, damaged, {}, sfxcore::kDamaged, "CRC mismatch, the file is damaged: a.txt\n", "OK"},
      {kEnglish, plain, {"-x"}, sfxcore::kDamaged, "Unknown command-line argument: -x\n\nUsage: setup", "OK"},
      {kChinese, ownHelp, {"-h"}, sfxcore::kInstalled, "Own help\n", "确定"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.exe.filename().string() + (c.args.empty() ? "" : " " + c.args[0]));
    std::string box;
    EXPECT_EQ(RunShowingBox(c.locale, c.exe, c.args, &box), c.exitCode);
    EXPECT_EQ(box.rfind(c.starts, 0), 0u) << box;
    EXPECT_NE(box.find("\n" + c.button + "\n"), std::string::npos) << box;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int code = RunWineSuite(argc, argv, MakeChineseLocale);
  if (!gLocales.empty()) fs::remove_all(gLocales);
  return code;
}
