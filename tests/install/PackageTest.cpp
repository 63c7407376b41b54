// The Debian package as cpack writes it: name, control fields, contents,
// the checkers' verdicts (desktop-file-validate, appstreamcli, lintian) and
// manual pages that cover every option and settings field.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

const std::string kBin = TARVELO_BIN_DIR;
const std::string kDebName = std::string("tarvelo_") + TARVELO_VERSION + "_amd64.deb";

class Package : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    Ran r = testsupport::Run({CPACK_COMMAND, "--config", std::string(TARVELO_BUILD_DIR) + "/CPackConfig.cmake", "-G", "DEB", "-B",
                 dir_->path()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    deb_ = new std::string(*dir_ / kDebName);
    ASSERT_TRUE(fs::exists(*deb_)) << r.out;
    r = testsupport::Run({"dpkg-deb", "-x", *deb_, *dir_ / "root"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete deb_;
    delete dir_;
  }
  static std::string Field(const std::string& name) {
    Ran r = testsupport::Run({"dpkg-deb", "-f", *deb_, name});
    return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
  }
  static std::string Root(const std::string& path) { return *dir_ / ("root" + path); }
  static Ran Man(const std::string& page, const std::string& section = "1") {
    testkit::RunOptions options;
    options.env = {"MANWIDTH=100", "LANG=C.UTF-8"};
    return testsupport::Run(
        {"man", "--warnings", "-E", "UTF-8", "-l", Root("/usr/share/man/man" + section + "/" + page + "." + section + ".gz")},
        options);
  }
  // The page as text: man's hyphens as ASCII, runs of blanks as one.
  static std::string PlainPage(const std::string& text) {
    const std::string page = std::regex_replace(text, std::regex("\xE2\x80\x90|\xE2\x88\x92"), "-");
    return std::regex_replace(page, std::regex("[ \t\n]+"), " ");
  }

  static TempDir* dir_;
  static std::string* deb_;
};
TempDir* Package::dir_ = nullptr;
std::string* Package::deb_ = nullptr;

TEST_F(Package, ControlFields) {
  EXPECT_EQ(Field("Package"), "tarvelo");
  EXPECT_EQ(Field("Version"), TARVELO_VERSION);
  EXPECT_EQ(Field("Architecture"), "amd64");
  // Qt's own dialogs in Chinese; wine for the finish dialog's test; signing
  EXPECT_EQ(Field("Recommends"), "qt6-translations-l10n, wine64, 7zip, osslsigncode, openssl");
  // nothing made up: no home page that does not exist, no address that is
  // not one (the builder's DEBEMAIL, or the reserved .invalid domain)
  EXPECT_EQ(Field("Homepage"), "");
  const std::string maintainer = Field("Maintainer");
  EXPECT_EQ(maintainer.find(".example"), std::string::npos) << maintainer;
  EXPECT_TRUE(std::regex_match(maintainer, std::regex(".+ <[^ <>@]+@[^ <>@]+\\.[a-z]+>"))) << maintainer;
  // from dpkg-shlibdeps: the C library and Qt's widgets at least; and a
  // Chinese font, without which every label of the window is a box
  const std::string depends = Field("Depends");
  for (const char* lib : {"libc6", "libqt6widgets6", "libstdc++6", "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei"})
    EXPECT_NE(depends.find(lib), std::string::npos) << depends;
  // the long description keeps its punctuation
  const std::string description = Field("Description");
  EXPECT_NE(description.find("shortcuts and an icon; tarvelo-cli makes the"), std::string::npos) << description;
  EXPECT_NE(description.find("self-extracting\n module"), std::string::npos) << description;
}

TEST_F(Package, Contents) {
  const char* const files[] = {
      "/usr/bin/tarvelo-cli", "/usr/bin/tarvelo-unsfx", "/usr/lib/tarvelo/tarvelo", "/usr/lib/tarvelo/ResHacker.exe",
      "/usr/share/applications/org.tarvelo.tarvelo.desktop", "/usr/share/metainfo/org.tarvelo.tarvelo.metainfo.xml",
      "/usr/share/icons/hicolor/scalable/apps/tarvelo.svg", "/usr/share/man/man1/tarvelo.1.gz",
      "/usr/share/man/man1/tarvelo-cli.1.gz", "/usr/share/man/man1/tarvelo-unsfx.1.gz",
      "/usr/share/man/man7/tarvelo-installer.7.gz",
      "/usr/share/bash-completion/completions/tarvelo-cli", "/usr/share/bash-completion/completions/tarvelo-unsfx",
      "/usr/share/doc/tarvelo/copyright", "/usr/share/doc/tarvelo/changelog.gz"};
  for (const char* f : files) EXPECT_TRUE(fs::exists(Root(f))) << f;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string png = Root("/usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                                 "/apps/tarvelo.png");
    // the PNG header's width
    const std::string bytes = ReadFile(png);
    ASSERT_GT(bytes.size(), 24u) << png;
    EXPECT_EQ((static_cast<unsigned char>(bytes[18]) << 8) | static_cast<unsigned char>(bytes[19]), size) << png;
  }
  Ran link = testsupport::Run({"readlink", Root("/usr/bin/tarvelo")});
  EXPECT_EQ(link.out, "../lib/tarvelo/tarvelo\n");
  // the editor is the payload the programs carry, byte for byte
  EXPECT_EQ(ReadFile(Root("/usr/lib/tarvelo/ResHacker.exe")), ReadFile(kBin + "/tarvelo-rsrc"));
  // the package's programs, run from where it put them
  for (const char* name : {"tarvelo", "tarvelo-cli", "tarvelo-unsfx"}) {
    Ran r = testsupport::Run({Root(std::string("/usr/bin/") + name), "--version"});
    EXPECT_EQ(r.out, std::string(name) + " " + TARVELO_VERSION + "\n") << r.err;
  }
}

TEST_F(Package, CheckersFindNothingWrong) {
  Ran desktop = testsupport::Run({"desktop-file-validate", Root("/usr/share/applications/org.tarvelo.tarvelo.desktop")});
  EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
  EXPECT_EQ(desktop.out + desktop.err, "");
  Ran meta = testsupport::Run({"appstreamcli", "validate", "--no-net", "--pedantic", Root("/usr/share/metainfo/org.tarvelo.tarvelo.metainfo.xml")});
  EXPECT_EQ(meta.status, 0) << meta.out << meta.err;
  for (auto [page, section] : {std::pair{"tarvelo", "1"}, {"tarvelo-cli", "1"}, {"tarvelo-unsfx", "1"},
                                {"tarvelo-installer", "7"}}) {
    Ran man = Man(page, section);
    EXPECT_EQ(man.status, 0) << page << man.err;
    EXPECT_EQ(man.err, "") << page;
  }
  // informational tags too: that is where lintian puts the hardening ones
  Ran lintian = testsupport::Run({"lintian", "--display-info", "--tag-display-limit", "0", *deb_});
  std::istringstream lines(lintian.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
    EXPECT_EQ(line.find("hardening"), std::string::npos) << line;
  }
  EXPECT_TRUE(lintian.status == 0 || lintian.status == 2) << lintian.out << lintian.err;
}

TEST_F(Package, CopyrightIsMachineReadableMit) {
  const std::string copyright = ReadFile(Root("/usr/share/doc/tarvelo/copyright"));
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_NE(copyright.find("\nFiles: *\n"), std::string::npos);
  EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted, free of charge"), std::string::npos);
  EXPECT_EQ(copyright.find("All rights reserved"), std::string::npos);
  EXPECT_EQ(copyright.find(".example"), std::string::npos);
  // the licence text is the project's LICENSE, line for line
  std::istringstream license(ReadFile(std::string(TARVELO_SOURCE_DIR) + "/LICENSE"));
  bool past = false;
  for (std::string line; std::getline(license, line);) {
    past = past || line.rfind("Permission is hereby granted", 0) == 0;
    if (past) EXPECT_NE(copyright.find("\n " + (line.empty() ? std::string(".") : line) + "\n"), std::string::npos) << line;
  }
  EXPECT_TRUE(past);
}

// The installers' own command line, for end users and administrators: every
// switch the module reads (and none of its internal hand-over), every exit
// code, and the silent run.
TEST_F(Package, InstallerManualPageNamesSwitchesExitCodesAndSilentRuns) {
  Ran man = Man("tarvelo-installer", "7");
  ASSERT_EQ(man.status, 0) << man.err;
  const std::string page = PlainPage(man.out);
  for (const char* word : {"-y, /S", "-oFOLDER, -o FOLDER, /D=FOLDER", "-?, /?, -h", "EXIT STATUS", "SILENT INSTALLATION",
                           "start \"\" /wait setup.exe -y", "exit code 2"})
    EXPECT_NE(page.find(word), std::string::npos) << word;
  for (const char* code : {"0 Installed.", "1 Cancelled", "2 The installer is damaged", "3 A folder or file", "4 A program"})
    EXPECT_NE(page.find(code), std::string::npos) << code;
  EXPECT_EQ(page.find("tarvelo-elevated"), std::string::npos);
  for (const char* page : {"tarvelo", "tarvelo-cli", "tarvelo-unsfx"})
    EXPECT_NE(PlainPage(Man(page).out).find("tarvelo-installer(7)"), std::string::npos) << page;
}

TEST_F(Package, CliManualPageNamesEveryOptionFieldAndExitCode) {
  const std::string help = testsupport::Run({kBin + "/tarvelo-cli", "--help"}).out;
  std::set<std::string> words;
  const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
    words.insert(it->str());
  // the settings fields: the capitalised names in --settings' description
  const std::string fields = help.substr(help.find("--settings"), help.find("--archive") - help.find("--settings"));
  const std::regex field("\\b[A-Z][A-Za-z]+[a-z][A-Za-z]*\\b");
  for (auto it = std::sregex_iterator(fields.begin(), fields.end(), field); it != std::sregex_iterator(); ++it)
    if (it->str() != "JSON" && it->str() != "A") words.insert(it->str());
  ASSERT_GT(words.size(), 30u);
  Ran man = Man("tarvelo-cli");
  ASSERT_EQ(man.status, 0) << man.err;
  const std::string page = PlainPage(man.out);
  for (const std::string& w : words) EXPECT_NE(page.find(w), std::string::npos) << w << " is not in the manual page";
  for (const char* code : {"EXIT STATUS", "usage or settings error", "the request failed"})
    EXPECT_NE(page.find(code), std::string::npos) << code;
}

}  // namespace
