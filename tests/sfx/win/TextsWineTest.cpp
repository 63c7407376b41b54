// The module's texts under wine in all fourteen languages: each run with the
// display language set through the locale, the help box (every help text
// whole) and one error; for one language of each script and the longest
// Latin ones the path and progress dialogs in that language, every control
// inside the client area. Also: an installer built without a language
// speaks English there, and a text from the block wins in any language.
// (The texts' own fit is the layout's, checked natively in
// tests/sfx/win/LayoutTest; the screenshots of scripts/sfx-screens.sh show it.)
//
// Wine takes the UI language from the Unix locale (LC_ALL, LC_MESSAGES,
// LANG) when a program starts, and only from a locale that exists: the suite
// compiles the locales into a folder of its own (LOCPATH), so neither root
// nor the machine's locale list is needed. The system's CJK UI fonts are
// WenQuanYi Zen Hei here (font replacements), as on a Windows that has them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>

#include "ExitCode.h"
#include "TextsTable.h"
#include "WineHarness.h"
#include "WineSuite.h"
#include "Words.h"

namespace {

using namespace wine_test;
using sfxwords::Language;

const fs::path kBin = TARVELO_BIN_DIR;
std::unique_ptr<testkit::ScratchDir> gLocaleDir;
fs::path gLocales;  // LOCPATH with the locales below

#define SFX_TEXT_ID(name, zh, en) name,
enum TextId : unsigned { SFX_TEXTS(SFX_TEXT_ID) kTextCount };
#undef SFX_TEXT_ID

const struct {
  const char* locale;
  Language language;
} kLocales[] = {
    {"zh_CN.UTF-8", Language::Chinese},    {"zh_TW.UTF-8", Language::ChineseTraditional},
    {"zh_HK.UTF-8", Language::ChineseTraditional},  // Windows' fallback: Hong Kong reads Traditional
    {"ja_JP.UTF-8", Language::Japanese},   {"ko_KR.UTF-8", Language::Korean},
    {"de_DE.UTF-8", Language::German},     {"fr_FR.UTF-8", Language::French},
    {"es_ES.UTF-8", Language::Spanish},    {"pt_BR.UTF-8", Language::Portuguese},
    {"pt_PT.UTF-8", Language::Portuguese},  // one Portuguese for both
    {"ru_RU.UTF-8", Language::Russian},    {"it_IT.UTF-8", Language::Italian},
    {"pl_PL.UTF-8", Language::Polish},     {"tr_TR.UTF-8", Language::Turkish},
    {"nl_NL.UTF-8", Language::Dutch},      {"C.UTF-8", Language::English},
};

int MakeLocales() {
  if (int code = Require7zz()) return code;
  gLocaleDir = std::make_unique<testkit::ScratchDir>();
  gLocales = gLocaleDir->path();
  std::string names;
  for (const auto& l : kLocales)
    if (std::strcmp(l.locale, "C.UTF-8") != 0) names += std::string(l.locale, std::strchr(l.locale, '.')) + "\n";
  // Two at a time; localedef warns (exit 1) on some of glibc's own sources, the locale is made all the same.
  RunProcess({"sh", "-c", "printf '" + names + "' | xargs -P2 -I{} localedef -i {} -f UTF-8 \"$0/{}.UTF-8\"",
              gLocales.string()},
             gLocales / "localedef.log", std::chrono::seconds(600));
  for (const auto& l : kLocales) {
    if (std::strcmp(l.locale, "C.UTF-8") != 0 && !fs::exists(gLocales / l.locale / "LC_MESSAGES")) {
      std::cerr << "cannot compile the " << l.locale << " locale (localedef, Debian package locales):\n"
                << ReadFile(gLocales / "localedef.log");
      return 1;
    }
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

std::string TextIn(Language language, TextId id) { return sfxwords::Text(id, language); }

class TextsTest : public WineTest {
 protected:
  void SetUp() override {
    WineTest::SetUp();
    static bool fonts = false;
    if (fonts) return;
    fonts = true;
    for (const char* face : {"Microsoft YaHei UI", "Microsoft JhengHei UI", "Yu Gothic UI", "Malgun Gothic"})
      ASSERT_EQ(prefix().RunBuiltin({"reg", "add", "HKCU\\Software\\Wine\\Fonts\\Replacements", "/v", face, "/d",
                                     "WenQuanYi Zen Hei", "/f"}),
                0);
  }

  // An installer of `archive` with these settings (JSON members) and languages.
  fs::path MakeInstaller(const std::string& name, const std::string& members, const std::string& languages = "all",
                         const fs::path& archive = {}) {
    fs::path source = archive;
    if (source.empty()) {
      WriteFile(Work("src/a.txt"), "hello, hello, hello\n");
      source = Work(name + ".7z");
      EXPECT_EQ(RunProcess({"7zz", "a", "-bd", "-y", "-mx0", source.string(), Work("src/a.txt").string()},
                           Work("7zz.log")),
                0);
    }
    fs::path json = Work(name + ".json"), exe = Work(name + ".exe");
    WriteFile(json, "{\"BeginPrompt\": \"\", \"ExtractDir\": " +
                        JsonString(WinPath(Work("target-" + name))) + ", " + members + "}");
    EXPECT_EQ(RunProcess({(kBin / "tarvelo-cli").string(), "--settings", json.string(), "--archive", source.string(),
                          "--output", exe.string(), "--codepage", "UTF-8", "--quiet", "--languages", languages},
                         Work("cli.log")),
              0)
        << ReadFile(Work("cli.log"));
    return exe;
  }

  // Runs the installer in `locale` with `helper` watching the window
  // captioned `caption`; *seen gets what the helper wrote.
  int RunWatched(const char* locale, const fs::path& exe, const std::vector<std::string>& args, const char* helper,
                 const char* caption, std::string* seen) {
    Locale l(locale);
    fs::path out = Work("seen.txt");
    fs::remove(out);
    int watcher = -3;
    fs::path ready = out.string() + ".ready";
    fs::remove(ready);
    std::thread watch([&] { watcher = prefix().Run(kBin / helper, {caption, WinPath(out)}); });
    // A watcher that says when it looks (the layout reader) is given the time to start first.
    if (std::strcmp(helper, "module-test-layout.exe") == 0)
      for (int i = 0; i < 600 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int code = prefix().Run(exe, args);
    watch.join();
    EXPECT_EQ(watcher, 0) << "no window captioned " << caption;
    *seen = ReadFile(out);
    return code;
  }
};

TEST_F(TextsTest, EveryLanguageHasItsHelpAndErrorsAndTheBlockWins) {
  const std::string quiet = "\"Title\": \"TvlTexts\", \"GuiFlags\": 2, \"Display\": false";
  fs::path plain = MakeInstaller("plain", quiet);
  fs::path english = MakeInstaller("english", quiet, "en");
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

  for (const auto& l : kLocales) {
    SCOPED_TRACE(l.locale);
    std::string box;
    EXPECT_EQ(RunWatched(l.locale, plain, {"/?"}, "module-test-box-reader.exe", "TvlTexts", &box),
              sfxcore::kInstalled);
    EXPECT_EQ(box.rfind(TextIn(l.language, kHelp) + "\n", 0), 0u) << box;
    EXPECT_EQ(RunWatched(l.locale, damaged, {}, "module-test-box-reader.exe", "TvlTexts", &box), sfxcore::kDamaged);
    const std::string crc = sfxwords::Describe(sfxcore::Result(sfxcore::Problem::CrcMismatch, "a.txt"), l.language);
    EXPECT_EQ(box.rfind(crc + "\n", 0), 0u) << box;
  }
  const struct {
    const char* locale;
    fs::path exe;
    std::vector<std::string> args;
    std::string starts;  // the box's text begins so
  } cases[] = {
      // Without German in the installer a German user reads English; with it, the block's text still wins.
      {"de_DE.UTF-8", english, {"/?"}, "Usage: setup [options]\n\n-y or /S\n"},
      {"de_DE.UTF-8", english, {"-x"}, "Unknown command-line argument: -x\n\nUsage: setup"},
      {"zh_CN.UTF-8", english, {"/?"}, "Usage: setup [options]\n"},  // only English is built in
      {"ja_JP.UTF-8", ownHelp, {"-h"}, "Own help\n"},
      {"de_DE.UTF-8", plain, {"-x"}, "Unbekanntes Befehlszeilenargument: -x\n\nVerwendung: setup"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.exe.filename().string() + " " + c.args[0]);
    std::string box;
    RunWatched(c.locale, c.exe, c.args, "module-test-box-reader.exe", "TvlTexts", &box);
    EXPECT_EQ(box.rfind(c.starts, 0), 0u) << box;
  }
}

struct Placed {
  std::string cls, text;
  int x, y, w, h;
};
struct Layout {
  int clientW = 0, clientH = 0;
  std::vector<Placed> controls;
};
Layout ParseLayout(const std::string& report) {
  Layout l;
  std::istringstream in(report);
  std::string word;
  in >> word >> l.clientW >> l.clientH;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Placed p;
    fields >> p.cls >> p.x >> p.y >> p.w >> p.h;
    std::getline(fields, p.text);
    if (!p.text.empty() && p.text[0] == ' ') p.text.erase(0, 1);
    l.controls.push_back(p);
  }
  return l;
}

// Every control inside the client area and none over another; `texts` must
// each be some control's text.
void ExpectFits(const Layout& l, const std::vector<std::string>& texts) {
  ASSERT_GT(l.clientW, 0);
  for (const Placed& p : l.controls) {
    SCOPED_TRACE(p.cls + " \"" + p.text + "\"");
    EXPECT_GE(p.x, 0);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.x + p.w, l.clientW);
    EXPECT_LE(p.y + p.h, l.clientH);
    for (const Placed& q : l.controls) {
      const bool apart = &p == &q || p.x + p.w <= q.x || q.x + q.w <= p.x || p.y + p.h <= q.y || q.y + q.h <= p.y;
      EXPECT_TRUE(apart) << "over " << q.cls << " \"" << q.text << "\"";
    }
  }
  for (const std::string& t : texts) {
    bool found = false;
    for (const Placed& p : l.controls) found = found || p.text == t;
    EXPECT_TRUE(found) << "no control shows \"" << t << "\"";
  }
}

TEST_F(TextsTest, DialogsFitTheirTextsInEveryScript) {
  fs::path path = MakeInstaller("path", "\"Title\": \"TvlPath\", \"GuiFlags\": 128, \"Display\": false");
  // Big enough to keep the progress window up until the watcher holds it: LZMA (not LZMA2, which
  // would store the random bytes as they are) decodes it slowly.
  fs::path big = Work("big.7z");
  ASSERT_EQ(RunProcess({"sh", "-c", "head -c 40000000 /dev/urandom > \"$0/big.bin\" && 7zz a -bd -y -m0=LZMA -mx1 \"$0/big.7z\" "
                        "\"$0/big.bin\" >/dev/null",
                        Work().string()},
                       Work("big.log")),
            0);
  fs::path progress =
      MakeInstaller("progress", "\"Title\": \"TvlProgress\", \"GuiFlags\": 38, \"Display\": true", "all", big);
  // The longest Cancel (de, nl) and progress text (it), and one language of every other script.
  for (const char* locale : {"de_DE.UTF-8", "nl_NL.UTF-8", "it_IT.UTF-8", "ru_RU.UTF-8", "ja_JP.UTF-8",
                             "ko_KR.UTF-8", "zh_TW.UTF-8", "zh_CN.UTF-8"}) {
    SCOPED_TRACE(locale);
    Language language = sfxwords::LanguageOfTag(locale);
    std::string seen;
    EXPECT_EQ(RunWatched(locale, path, {}, "module-test-layout.exe", "TvlPath", &seen), sfxcore::kCancelled);
    ExpectFits(ParseLayout(seen),
               {TextIn(language, kPathPrompt), TextIn(language, kOk), TextIn(language, kCancel)});
    EXPECT_EQ(RunWatched(locale, progress, {}, "module-test-layout.exe", "TvlProgress", &seen), sfxcore::kCancelled);
    ExpectFits(ParseLayout(seen), {TextIn(language, kExtracting), TextIn(language, kCancel)});
  }
}

}  // namespace

int main(int argc, char** argv) {
  int code = RunWineSuite(argc, argv, MakeLocales);
  if (!gLocales.empty()) fs::remove_all(gLocales);
  return code;
}
