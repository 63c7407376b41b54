// The installer module under wine, silent (-y): real archives made by 7zz,
// installers written by tarvelo-cli, results checked on the Linux side.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "WineHarness.h"
#include "WineSuite.h"

namespace {

using namespace wine_test;

const fs::path kBin = TARVELO_BIN_DIR;
// Windows' button ids (IDOK, IDCANCEL, IDYES, IDNO).
constexpr int IDOK_ = 1, IDCANCEL_ = 2, IDYES_ = 6, IDNO_ = 7;



// Settings for tarvelo-cli: a JSON object built from key/raw-JSON pairs.
struct Settings {
  std::vector<std::pair<std::string, std::string>> fields{{"Display", "false"}};
  Settings& Text(const std::string& key, const std::string& value) { return Raw(key, JsonString(value)); }
  Settings& Raw(const std::string& key, const std::string& json) {
    std::erase_if(fields, [&](const auto& f) { return f.first == key; });
    fields.emplace_back(key, json);
    return *this;
  }
  std::string Json() const {
    std::string out = "{";
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + JsonString(fields[i].first) + ":" + fields[i].second;
    return out + "}";
  }
};

class ModuleTest : public WineTest {
 protected:
  // 7zz a <archive> <contents of dir> with the given switches.
  fs::path MakeArchive(const fs::path& dir, const std::vector<std::string>& switches, const std::string& name = "a.7z") {
    fs::path archive = Work(name);
    std::vector<std::string> argv{"7zz", "a", "-bd", "-y", archive.string()};
    argv.insert(argv.end(), switches.begin(), switches.end());
    argv.push_back(dir.string() + "/*");
    EXPECT_EQ(RunProcess(argv, Work("7zz.log")), 0) << ReadFile(Work("7zz.log"));
    return archive;
  }

  fs::path MakeInstaller(const Settings& settings, const fs::path& archive, const std::string& name = "setup.exe") {
    fs::path json = Work(name + ".json"), exe = Work(name);
    WriteFile(json, settings.Json());
    int rc = RunProcess({(kBin / "tarvelo-cli").string(), "--settings", json.string(), "--archive", archive.string(),
                         "--output", exe.string(), "--codepage", "UTF-8", "--quiet"},
                        Work("cli.log"));
    EXPECT_EQ(rc, 0) << ReadFile(Work("cli.log"));
    return exe;
  }

  int RunInstaller(const fs::path& exe, std::vector<std::string> args = {}) {
    args.insert(args.begin(), "-y");
    return prefix().Run(exe, args);
  }

  fs::path Extract7zz(const fs::path& archive) {
    fs::path out = Work("reference");
    EXPECT_EQ(RunProcess({"7zz", "x", "-bd", "-y", archive.string(), "-o" + out.string()}, Work("7zz.log")), 0);
    return out;
  }

};

// A tree with text, binary, an executable, empty files and folders and non-ASCII names.
fs::path MakeTree(const fs::path& root, unsigned seed) {
  std::mt19937 rng(seed);
  auto random = [&rng](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
  };
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i) + " of a text that compresses well\r\n";
  WriteFile(root / "readme.txt", text);
  WriteFile(root / "data" / "random.bin", random(200000));
  WriteFile(root / "data" / "deep" / "er" / "still" / "small.txt", "x");
  WriteFile(root / "empty.txt", "");
  fs::create_directories(root / "empty folder");
  WriteFile(root / "中文目录" / "说明 文件.txt", "你好，世界\n");
  fs::create_directories(root / "bin");
  fs::copy_file(kBin / "tarvelo-sfx.exe", root / "bin" / "tool.exe", fs::copy_options::overwrite_existing);
  // Times 7z keeps to 100 ns; make them distinct so a lost time shows.
  auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  int k = 0;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) fs::last_write_time(e.path(), when + std::chrono::seconds(3600 * ++k));
  return root;
}

struct Item {
  bool dir;
  std::string content;
  fs::file_time_type mtime;
};

std::map<std::string, Item> Snapshot(const fs::path& root) {
  std::map<std::string, Item> items;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    if (e.is_directory())
      items[rel] = Item{true, {}, {}};
    else
      items[rel] = Item{false, ReadFile(e.path()), fs::last_write_time(e.path())};
  }
  return items;
}

void ExpectSameTree(const fs::path& expected, const fs::path& actual) {
  ASSERT_TRUE(fs::is_directory(actual)) << actual;
  auto want = Snapshot(expected), got = Snapshot(actual);
  ASSERT_FALSE(want.empty()) << "7zz extracted nothing from " << expected;
  std::set<std::string> names;
  for (auto& [k, v] : want) names.insert(k);
  for (auto& [k, v] : got) names.insert(k);
  for (const std::string& n : names) {
    auto w = want.find(n), g = got.find(n);
    if (w == want.end()) {
      ADD_FAILURE() << "extra: " << n;
      continue;
    }
    if (g == got.end()) {
      ADD_FAILURE() << "missing: " << n;
      continue;
    }
    EXPECT_EQ(w->second.dir, g->second.dir) << n;
    EXPECT_TRUE(w->second.content == g->second.content) << "content differs: " << n;
    if (!w->second.dir) {
      EXPECT_EQ(w->second.mtime, g->second.mtime) << "time differs: " << n;
    }
  }
}

// ---------------------------------------------------------------------------

struct ArchiveCase {
  const char* name;
  std::vector<std::string> switches;
};

class InstallsArchive : public ModuleTest, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(InstallsArchive, SameFilesAs7zz) {
  fs::path tree = MakeTree(Work("tree"), 7);
  fs::path archive = MakeArchive(tree, GetParam().switches);
  fs::path target = Work("installed");
  fs::path exe = MakeInstaller(Settings().Text("ExtractDir", WinPath(target)), archive);
  ASSERT_EQ(RunInstaller(exe), 0);
  ExpectSameTree(Extract7zz(archive), target);
}

INSTANTIATE_TEST_SUITE_P(Methods, InstallsArchive,
                         ::testing::Values(ArchiveCase{"lzma2_solid", {}}, ArchiveCase{"fastest", {"-mx1"}},
                                           ArchiveCase{"ultra_bcj2", {"-mx9", "-mf=BCJ2"}},
                                           ArchiveCase{"non_solid", {"-ms=off"}},
                                           ArchiveCase{"copy_plain_header", {"-m0=Copy", "-mhc=off"}},
                                           ArchiveCase{"lzma_bcj", {"-m0=BCJ", "-m1=LZMA"}},
                                           ArchiveCase{"delta", {"-mf=Delta:4"}},
                                           ArchiveCase{"arm64", {"-mf=ARM64"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pipeline's installer: packed from a folder by tarvelo-cli itself,
// versioned and signed with a throwaway certificate, installs the same tree.
TEST_F(ModuleTest, SignedVersionedInstallerFromAFolderInstalls) {
  fs::path tree = MakeTree(Work("tree"), 11);
  WriteFile(Work("pass.txt"), "wine-test-pass\n");
  ASSERT_EQ(RunProcess({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", Work("key.pem").string(),
                        "-out", Work("cert.pem").string(), "-days", "3", "-subj", "/CN=Tarvelo-Test",
                        "-addext", "extendedKeyUsage=codeSigning"},
                       Work("openssl.log")),
            0)
      << ReadFile(Work("openssl.log"));
  ASSERT_EQ(RunProcess({"openssl", "pkcs12", "-export", "-inkey", Work("key.pem").string(), "-in",
                        Work("cert.pem").string(), "-out", Work("cert.p12").string(), "-passout",
                        "file:" + Work("pass.txt").string()},
                       Work("openssl.log")),
            0)
      << ReadFile(Work("openssl.log"));
  fs::path target = Work("installed");
  WriteFile(Work("settings.json"), Settings().Text("ExtractDir", WinPath(target)).Json());
  WriteFile(Work("version.json"), R"({"ProductName": "Wine test", "FileVersion": "1.2.3.4"})");
  fs::path exe = Work("signed setup.exe");
  // Run from the test's folder, the program unpacks its editor there and not
  // into bin/, where an editor of an older build would stay.
  fs::path cli = Work("cli/tarvelo-cli");
  fs::create_directories(cli.parent_path());
  fs::copy_file(kBin / "tarvelo-cli", cli);
  fs::permissions(cli, fs::perms::owner_all);
  ASSERT_EQ(RunProcess({cli.string(), "--settings", Work("settings.json").string(), "--from-dir",
                        tree.string(), "--version-info", Work("version.json").string(), "--sign-pkcs12",
                        Work("cert.p12").string(), "--sign-password-file", Work("pass.txt").string(), "--output",
                        exe.string(), "--codepage", "UTF-8", "--quiet"},
                       Work("cli.log")),
            0)
      << ReadFile(Work("cli.log"));
  EXPECT_TRUE(ReadFile(Work("cli/ResHacker.exe")) == ReadFile(kBin / "tarvelo-rsrc")) << "not this build's editor";
  ASSERT_EQ(RunProcess({"osslsigncode", "verify", "-CAfile", Work("cert.pem").string(), "-in", exe.string()},
                       Work("verify.log")),
            0)
      << ReadFile(Work("verify.log"));
  ASSERT_EQ(RunInstaller(exe), 0);
  // 7zz reads the signed installer too; the times it gives back are the
  // tree's to the 100 ns that 7z keeps.
  ExpectSameTree(Extract7zz(exe), target);
}

// Not silent: the progress window (GUIMode 1, every look flag) exists, unseen
// under the null driver, while a worker thread extracts; it closes by itself.
TEST_F(ModuleTest, ProgressWindowRunsTheExtractionAndCloses) {
  fs::path tree = MakeTree(Work("tree"), 11);
  fs::path archive = MakeArchive(tree, {"-mx1"});
  fs::path target = Work("installed");
  // GUIFlags with Display (GUIMode 1), and GUIMode 2: no window at all.
  for (const char* flags : {"63", "0", "2-nowindow"}) {
    fs::remove_all(target);
    bool window = std::string(flags).find("nowindow") == std::string::npos;
    fs::path exe = MakeInstaller(Settings()
                                     .Text("ExtractDir", WinPath(target))
                                     .Raw("Display", window ? "true" : "false")
                                     .Text("BeginPrompt", "")
                                     .Raw("GuiFlags", std::to_string(std::atoi(flags)))
                                     .Raw("ExtractDlgWidth", "300"),
                                 archive, std::string("gui") + flags + ".exe");
    ASSERT_EQ(prefix().Run(exe, {}, std::chrono::seconds(60)), 0) << "GUIFlags " << flags;
    ExpectSameTree(Extract7zz(archive), target);
  }
}

// Cancel in the progress window stops the extraction: exit code 1, the
// files finished before stay whole, the one being written is removed. The
// helper presses Cancel while the big file is partly written, with the
// module's other threads held, so the press always comes mid-file: exit code
// 1 and no big file prove the stop came before its end.
TEST_F(ModuleTest, CancelStopsWithoutLeavingAHalfWrittenFile) {
  fs::path tree = Work("tree");
  WriteFile(tree / "a first.txt", "whole");
  std::mt19937 rng(3);
  std::string big(6 << 20, '\0');
  for (size_t i = 0; i + 4 <= big.size(); i += 4) {
    std::uint32_t r = rng();
    std::memcpy(&big[i], &r, 4);
  }
  WriteFile(tree / "z big.bin", big);
  // LZMA (not LZMA2, which stores random data) decodes it slowly: the file
  // stays partly written long enough for the helper to see it so.
  fs::path archive = MakeArchive(tree, {"-m0=LZMA", "-mx1", "-ms=on"});
  auto pressWhileWriting = [&](const fs::path& file, std::vector<std::string> presses) {
    presses.insert(presses.begin(), {"--while-writing", WinPath(file), std::to_string(big.size())});
    return prefix().Run(kBin / "module-test-clicker.exe", presses);
  };
  fs::path target = Work("target");
  fs::path exe = MakeInstaller(Settings()
                                   .Text("ExtractDir", WinPath(target))
                                   .Raw("Display", "true")
                                   .Text("BeginPrompt", "")
                                   .Text("ExtractTitle", "TvlCancelMe")
                                   .Raw("GuiFlags", "2"),
                               archive);
  std::atomic<int> clicker{-3};
  std::thread click([&] {
    clicker = pressWhileWriting(target / "z big.bin", {"TvlCancelMe", std::to_string(IDCANCEL_)});
  });
  int code = prefix().Run(exe, {}, std::chrono::seconds(120));
  click.join();
  ASSERT_EQ(clicker.load(), 0) << "Cancel was not pressed while the big file was partly written";
  EXPECT_EQ(code, 1);
  EXPECT_EQ(ReadFile(target / "a first.txt"), "whole");
  EXPECT_FALSE(fs::exists(target / "z big.bin")) << "half-written file left behind";

  // With CancelPrompt, Cancel asks first; "No" lets the work go on to the end.
  fs::path asked = Work("asked");
  fs::path asking = MakeInstaller(Settings()
                                      .Text("ExtractDir", WinPath(asked))
                                      .Raw("Display", "true")
                                      .Text("BeginPrompt", "")
                                      .Text("Title", "TvlQuestion")
                                      .Text("CancelPrompt", "Stop?")
                                      .Text("ExtractTitle", "TvlCancelMe")
                                      .Raw("GuiFlags", "2"),
                                  archive, "asking.exe");
  std::thread answer([&] {
    clicker = pressWhileWriting(asked / "z big.bin",
                                {"TvlCancelMe", std::to_string(IDCANCEL_), "TvlQuestion", std::to_string(IDNO_)});
  });
  EXPECT_EQ(prefix().Run(asking, {}, std::chrono::seconds(120)), 0);
  answer.join();
  EXPECT_EQ(clicker.load(), 0) << "the cancel question was not answered while the big file was partly written";
  EXPECT_TRUE(ReadFile(asked / "z big.bin") == big) << "extraction did not go on after No";
}

// Paths past the old 260-character limit are written through \\?\ names.
TEST_F(ModuleTest, LongPathsInstall) {
  fs::path tree = Work("tree");
  fs::path deep = tree;
  for (int i = 0; i < 7; ++i) deep /= std::string(48, static_cast<char>('a' + i));
  WriteFile(deep / "far away.txt", "far");
  fs::path archive = MakeArchive(tree, {});
  fs::path target = Work("target");
  fs::path exe = MakeInstaller(Settings().Text("ExtractDir", WinPath(target)), archive);
  ASSERT_GT(WinPath(target / fs::relative(deep, tree)).size(), 300u);
  ASSERT_EQ(RunInstaller(exe), 0);
  EXPECT_EQ(ReadFile(target / fs::relative(deep, tree) / "far away.txt"), "far");
}

// The questions before anything is written, answered by pressing a button.
struct AnswerCase {
  const char* name;
  const char* caption;  // the dialog the helper waits for
  int button;
  int exitCode;
  bool installed;
};

class AnswersQuestion : public ModuleTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswersQuestion, ThenInstallsOrWritesNothing) {
  fs::path tree = Work("tree");
  WriteFile(tree / "a.txt", "A");
  fs::path archive = MakeArchive(tree, {});
  fs::path target = Work("target");
  bool ask = std::string(GetParam().caption) == "TvlAsk";
  fs::path exe = MakeInstaller(Settings()
                                   .Text("ExtractDir", WinPath(target))
                                   .Raw("Display", "false")
                                   .Text("Title", "TvlAsk")
                                   .Text("BeginPrompt", ask ? "Install?" : "")
                                   .Text("ExtractPathTitle", "TvlPath")
                                   .Raw("GuiFlags", ask ? "0" : "128"),
                               archive);
  std::atomic<int> clicker{-3};
  std::thread click([&] {
    clicker = prefix().Run(kBin / "module-test-clicker.exe", {GetParam().caption, std::to_string(GetParam().button)});
  });
  int code = prefix().Run(exe, {}, std::chrono::seconds(60));
  click.join();
  EXPECT_EQ(code, GetParam().exitCode);
  ASSERT_EQ(clicker.load(), 0) << "the dialog was not found";
  if (GetParam().installed) {
    EXPECT_EQ(ReadFile(target / "a.txt"), "A");
  } else {
    EXPECT_FALSE(fs::exists(target));
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, AnswersQuestion,
                         ::testing::Values(AnswerCase{"begin_yes", "TvlAsk", IDYES_, 0, true},
                                           AnswerCase{"begin_no", "TvlAsk", IDNO_, 1, false},
                                           AnswerCase{"path_ok", "TvlPath", IDOK_, 0, true},
                                           AnswerCase{"path_cancel", "TvlPath", IDCANCEL_, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleTest, InstallPathExpandsEnvironmentAndIsRelativeToTheInstaller) {
  fs::path tree = Work("tree");
  WriteFile(tree / "a.txt", "A");
  fs::path archive = MakeArchive(tree, {});
  setenv("TVLTESTROOT", WinPath(Work("env root")).c_str(), 1);
  fs::path fromEnv = MakeInstaller(Settings().Text("ExtractDir", "%TVLTESTROOT%\\App"), archive, "env.exe");
  EXPECT_EQ(RunInstaller(fromEnv), 0);
  EXPECT_EQ(ReadFile(Work("env root/App/a.txt")), "A");

  fs::create_directories(Work("elsewhere"));
  fs::path relative = MakeInstaller(Settings().Text("ExtractDir", "sub\\dir"), archive, "elsewhere/rel.exe");
  EXPECT_EQ(RunInstaller(relative), 0);
  EXPECT_EQ(ReadFile(Work("elsewhere/sub/dir/a.txt")), "A");
}

TEST_F(ModuleTest, OutputSwitchOverridesInstallPath) {
  fs::path tree = Work("tree");
  WriteFile(tree / "a.txt", "A");
  fs::path archive = MakeArchive(tree, {});
  fs::path exe = MakeInstaller(Settings().Text("ExtractDir", WinPath(Work("configured"))), archive);
  struct {
    std::vector<std::string> args;
    const char* dir;
  } cases[] = {
      {{"-o" + WinPath(Work("joined"))}, "joined"},
      {{"-o", WinPath(Work("separate"))}, "separate"},
      {{"/D=" + WinPath(Work("with space")).substr(0, WinPath(Work("with space")).size() - 6), "space"}, "with space"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunInstaller(exe, c.args), 0) << c.dir;
    EXPECT_EQ(ReadFile(Work(c.dir) / "a.txt"), "A") << c.dir;
  }
  EXPECT_FALSE(fs::exists(Work("configured")));
}

TEST_F(ModuleTest, TemporaryModeRunsInsideTheTemporaryFolderAndRemovesIt) {
  fs::path tree = Work("tree");
  // Leaves where it ran (and proves the relative program was found there).
  WriteFile(tree / "run.cmd", "@echo off\r\ncd > \"%MARKER%\"\r\nexit /b 0\r\n");
  WriteFile(tree / "payload.txt", "P");
  fs::path archive = MakeArchive(tree, {});
  setenv("MARKER", WinPath(Work("where.txt")).c_str(), 1);
  fs::path exe = MakeInstaller(Settings().Raw("RunPrograms", "[\"run.cmd\"]"), archive);
  ASSERT_EQ(RunInstaller(exe), 0);
  std::string where = ReadFile(Work("where.txt"));
  ASSERT_FALSE(where.empty());
  fs::path ranIn = UnixPathOnC(prefix(), where);
  ASSERT_FALSE(ranIn.empty()) << where;
  EXPECT_NE(ranIn.string().find("/Temp/"), std::string::npos) << where;
  EXPECT_NE(ranIn.filename().string().find("tvl-"), std::string::npos) << where;
  EXPECT_FALSE(fs::exists(ranIn)) << "temporary folder left behind: " << ranIn;
}

TEST_F(ModuleTest, RunProgramResolvesInTheTargetOpensDocumentsAndPassesTheLastExitCode) {
  fs::path tree = Work("tree");
  WriteFile(tree / "bin" / "tool.cmd", "@echo off\r\necho %CD%^|%1^|%2> \"%~dp0..\\ran.txt\"\r\nexit /b 5\r\n");
  WriteFile(tree / "notes.tvdoc", "document");
  WriteFile(tree / "last.cmd", "@exit /b 7\r\n");
  fs::path archive = MakeArchive(tree, {});
  // The document's program: copies the document next to itself.
  ASSERT_EQ(prefix().RunBuiltin({"reg", "add", "HKLM\\Software\\Classes\\.tvdoc", "/ve", "/d", "TvlDoc", "/f"}), 0);
  ASSERT_EQ(prefix().RunBuiltin({"reg", "add", "HKLM\\Software\\Classes\\TvlDoc\\shell\\open\\command", "/ve", "/d",
                                 "C:\\windows\\system32\\cmd.exe /c copy \"%1\" \"%1.opened\"", "/f"}),
            0);
  fs::path target = Work("target dir");
  fs::path exe = MakeInstaller(Settings()
                                   .Text("ExtractDir", WinPath(target))
                                   .Raw("RunPrograms", "[\"bin\\\\tool.cmd first second\", \"\", \"notes.tvdoc\", "
                                                       "\"%T\\\\last.cmd\"]"),
                               archive);
  EXPECT_EQ(RunInstaller(exe), 7);
  std::string ran = ReadFile(target / "ran.txt");
  EXPECT_EQ(ran.substr(0, ran.find_last_not_of("\r\n ") + 1), WinPath(target) + "|first|second");
  EXPECT_EQ(ReadFile(target / "notes.tvdoc.opened"), "document");
}

TEST_F(ModuleTest, ProgramThatCannotStartEndsWithCode4) {
  fs::path tree = Work("tree");
  WriteFile(tree / "a.txt", "A");
  fs::path archive = MakeArchive(tree, {});
  fs::path exe = MakeInstaller(
      Settings().Text("ExtractDir", WinPath(Work("t"))).Raw("RunPrograms", "[\"missing.exe /x\"]"), archive);
  EXPECT_EQ(RunInstaller(exe), 4);
  EXPECT_EQ(ReadFile(Work("t/a.txt")), "A");

  // A script whose path holds % would have it expanded by cmd: refused before
  // anything is written, so nothing runs and no half installation is left.
  fs::path scriptTree = Work("scripts");
  WriteFile(scriptTree / "run.cmd", "@echo ran> ran.txt\r\n");
  fs::path scripts = MakeArchive(scriptTree, {}, "scripts.7z");
  fs::path runner = MakeInstaller(
      Settings().Text("ExtractDir", WinPath(Work("unused"))).Raw("RunPrograms", "[\"run.cmd\"]"), scripts, "run.exe");
  setenv("TVLODD", "odd", 1);
  EXPECT_EQ(RunInstaller(runner, {"-o" + WinPath(Work("pct%TVLODD%"))}), 4);
  EXPECT_FALSE(fs::exists(Work("pct%TVLODD%")));
  EXPECT_EQ(RunInstaller(runner, {"-o" + WinPath(Work("plain"))}), 0);
  EXPECT_TRUE(fs::exists(Work("plain/ran.txt")));
}

fs::path FindFile(const fs::path& root, const std::string& name) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().filename() == name) return it->path();
  }
  return {};
}

TEST_F(ModuleTest, ShortcutsInAllFourPlacesWithSubFolder) {
  fs::path tree = Work("tree");
  WriteFile(tree / "bin" / "app.exe", ReadFile(kBin / "tarvelo-sfx.exe"));
  fs::path archive = MakeArchive(tree, {});
  fs::path target = Work("target");
  std::string slots = "[";
  const char* places[] = {"0", "1", "2", "3"};
  const char* names[] = {"TvlDesktop", "TvlStart", "TvlPrograms", "TvlStartup"};
  for (int i = 0; i < 4; ++i) {
    slots += std::string(i ? "," : "") + "{\"DestDirType\":" + places[i] +
             ",\"DestDirIsAllUser\":" + (i % 2 ? "true" : "false") +
             ",\"SrcFile\":\"%T\\\\bin\\\\app.exe\",\"CmdLine\":\"--flag\",\"DestSubDir\":\"Tvl Group\","
             "\"Desc\":\"Demo\",\"Name\":\"" + names[i] + "\",\"WorkDir\":\"%T\"}";
  }
  slots += "]";
  fs::path exe = MakeInstaller(Settings().Text("ExtractDir", WinPath(target)).Raw("Shortcuts", slots), archive);
  ASSERT_EQ(RunInstaller(exe), 0);
  for (const char* name : names) {
    fs::path lnk = FindFile(prefix().root(), std::string(name) + ".lnk");
    ASSERT_FALSE(lnk.empty()) << name << ".lnk not found";
    EXPECT_EQ(lnk.parent_path().filename(), "Tvl Group") << lnk;
    std::string bytes = ReadFile(lnk);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x4C\0\0\0", 4)) << lnk;
  }
  // The desktop of a prefix is $HOME/Desktop.
  EXPECT_TRUE(fs::exists(prefix().home() / "Desktop" / "Tvl Group" / "TvlDesktop.lnk"));
}

// The installer, run through a helper that waits until it and everything it
// started have ended: the removal it leaves behind has then run (or not).
TEST_F(ModuleTest, SelfDeleteRemovesTheInstallerAfterItEnds) {
  fs::path tree = Work("tree");
  WriteFile(tree / "a.txt", "A");
  fs::path archive = MakeArchive(tree, {});
  auto runToTheEnd = [&](const fs::path& exe) {
    return prefix().Run(kBin / "module-test-waitall.exe", {WinPath(exe), "-y"});
  };
  fs::path exe = MakeInstaller(Settings().Text("ExtractDir", WinPath(Work("t"))).Raw("SelfDelete", "true"), archive);
  ASSERT_EQ(runToTheEnd(exe), 0);
  EXPECT_EQ(ReadFile(Work("t/a.txt")), "A");
  EXPECT_FALSE(fs::exists(exe)) << "installer still there";

  // cmd would expand %TVLVICTIM% even inside quotes and delete another file:
  // such a name is left for removal at the next restart instead.
  setenv("TVLVICTIM", "victim", 1);
  fs::path odd = Work("x%TVLVICTIM%.exe"), victim = Work("xvictim.exe");
  fs::copy_file(MakeInstaller(Settings().Text("ExtractDir", WinPath(Work("t2"))).Raw("SelfDelete", "true"), archive,
                              "again.exe"),
                odd);
  WriteFile(victim, "not yours");
  ASSERT_EQ(runToTheEnd(odd), 0);
  EXPECT_EQ(ReadFile(Work("t2/a.txt")), "A");
  EXPECT_EQ(ReadFile(victim), "not yours");
  EXPECT_TRUE(fs::exists(odd)) << "removed now instead of at the next restart";
}

// Damages the archive part of an installer.
enum class Damage { Truncated, FlippedHeaderByte, FlippedDataByte, NoArchive };

struct DamageCase {
  const char* name;
  Damage damage;
};

class RefusesDamaged : public ModuleTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(RefusesDamaged, ExitCode2AndNothingWritten) {
  fs::path tree = Work("tree");
  WriteFile(tree / "a.txt", std::string(100000, 'a'));
  fs::path archive = MakeArchive(tree, {"-m0=Copy", "-mhc=off"});
  std::string bytes = ReadFile(archive);
  switch (GetParam().damage) {
    case Damage::Truncated: bytes.resize(bytes.size() / 2); break;
    case Damage::FlippedHeaderByte: bytes[bytes.size() - 10] ^= 0x55; break;
    case Damage::FlippedDataByte: bytes[32 + 5000] ^= 0x55; break;
    case Damage::NoArchive: bytes = "not an archive at all"; break;
  }
  fs::path target = Work("target");
  fs::path exe = MakeInstaller(Settings().Text("ExtractDir", WinPath(target)), archive);
  // The builder copies any bytes; damage the installer's own copy.
  std::string installer = ReadFile(exe);
  std::string original = ReadFile(archive);
  size_t at = installer.rfind(original);
  ASSERT_NE(at, std::string::npos);
  installer.replace(at, original.size(), bytes);
  WriteFile(exe, installer);
  EXPECT_EQ(RunInstaller(exe), 2);
  if (GetParam().damage == Damage::FlippedDataByte) {
    // Found only while extracting: the bad file must not stay behind.
    EXPECT_FALSE(fs::exists(target / "a.txt"));
  } else {
    EXPECT_FALSE(fs::exists(target));
  }
}

INSTANTIATE_TEST_SUITE_P(Archives, RefusesDamaged,
                         ::testing::Values(DamageCase{"truncated", Damage::Truncated},
                                           DamageCase{"flipped_header_byte", Damage::FlippedHeaderByte},
                                           DamageCase{"flipped_data_byte", Damage::FlippedDataByte},
                                           DamageCase{"no_archive", Damage::NoArchive}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rewrites a name in a plain (uncompressed) header and fixes both CRCs, since
// 7zz will not write such names itself.
std::string RenameInPlainHeader(std::string archive, const std::string& from, const std::string& to) {
  auto utf16 = [](const std::string& s) {
    std::string out;
    for (char c : s) out += std::string{c, '\0'};
    return out;
  };
  size_t at = archive.find(utf16(from));
  if (at == std::string::npos || from.size() != to.size()) return {};
  archive.replace(at, from.size() * 2, utf16(to));
  auto u64 = [&](size_t off) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(archive[off + i]);
    return v;
  };
  std::uint64_t headerOffset = 32 + u64(12), headerSize = u64(20);
  std::uint32_t crc = Crc32(archive.data() + headerOffset, headerSize);
  for (int i = 0; i < 4; ++i) archive[28 + i] = static_cast<char>(crc >> (8 * i));
  std::uint32_t start = Crc32(archive.data() + 12, 20);
  for (int i = 0; i < 4; ++i) archive[8 + i] = static_cast<char>(start >> (8 * i));
  return archive;
}

struct UnsafeCase {
  const char* name;
  const char* stored;  // same length as "xx_evil.txt"'s parts it replaces
  const char* hostile;
};

class RefusesUnsafeName : public ModuleTest, public ::testing::WithParamInterface<UnsafeCase> {};

TEST_P(RefusesUnsafeName, ExitCode2AndNothingWrittenAnywhere) {
  fs::path tree = Work("content/tree");
  WriteFile(tree / "first.txt", "1");
  WriteFile(tree / GetParam().stored, "evil");
  fs::path archive = MakeArchive(tree, {"-m0=Copy", "-mhc=off"});
  const std::string plain = ReadFile(archive);
  std::string hostile = RenameInPlainHeader(plain, GetParam().stored, GetParam().hostile);
  ASSERT_FALSE(hostile.empty());
  fs::path target = Work("content/target");
  // The builder refuses such an archive: the installer is built with the
  // plain one, whose bytes are then swapped for the hostile ones.
  fs::path exe = MakeInstaller(Settings().Text("ExtractDir", WinPath(target)), archive);
  std::string installer = ReadFile(exe);
  ASSERT_TRUE(installer.ends_with(plain));
  WriteFile(exe, installer.substr(0, installer.size() - plain.size()) + hostile);
  WriteFile(archive, hostile);
  EXPECT_EQ(RunInstaller(exe), 2);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(FindFile(Work(), "evil.txt").empty() || FindFile(Work(), "evil.txt").parent_path() == tree);
  EXPECT_TRUE(FindFile(prefix().driveC(), "evil.txt").empty());
}

INSTANTIATE_TEST_SUITE_P(Names, RefusesUnsafeName,
                         ::testing::Values(UnsafeCase{"parent", "xx_evil.txt", "../evil.txt"},
                                           UnsafeCase{"drive", "xx_evil.txt", "C:_evil.txt"},
                                           UnsafeCase{"absolute", "xevil.txt", "/evil.txt"},
                                           UnsafeCase{"device", "xxx.txt", "CON.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleTest, UnwritableTargetEndsWithCode3) {
  fs::path tree = Work("tree");
  WriteFile(tree / "a.txt", "A");
  fs::path archive = MakeArchive(tree, {});
  fs::path exe = MakeInstaller(Settings().Text("ExtractDir", WinPath(Work("unused"))), archive);
  // A file where the folder should be, and a folder no one may write (even root: /sys).
  WriteFile(Work("plain file"), "keep me");
  EXPECT_EQ(RunInstaller(exe, {"-o" + WinPath(Work("plain file")) + "\\sub"}), 3);
  EXPECT_EQ(ReadFile(Work("plain file")), "keep me");
  EXPECT_EQ(RunInstaller(exe, {"-oZ:\\sys\\tarvelo-module-test"}), 3);
  // A read-only file in the target is replaced: its bit is cleared first.
  WriteFile(Work("ro/a.txt"), "old");
  fs::permissions(Work("ro/a.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(RunInstaller(exe, {"-o" + WinPath(Work("ro"))}), 0);
  EXPECT_EQ(ReadFile(Work("ro/a.txt")), "A");
}

TEST_F(ModuleTest, SwitchesAndTheirExitCodes) {
  fs::path tree = Work("tree");
  WriteFile(tree / "a.txt", "A");
  fs::path archive = MakeArchive(tree, {});
  fs::path target = Work("t");
  fs::path exe = MakeInstaller(Settings().Text("ExtractDir", WinPath(target)), archive);
  struct {
    std::vector<std::string> args;
    int code;
  } cases[] = {{{"-?"}, 0}, {{"/?"}, 0}, {{"-h"}, 0}, {{"--bogus"}, 2}, {{"-o"}, 2}};
  for (const auto& c : cases) EXPECT_EQ(RunInstaller(exe, c.args), c.code) << c.args[0];
  EXPECT_FALSE(fs::exists(target)) << "help or a bad switch installed something";
  EXPECT_EQ(prefix().Run(exe, {"/S"}), 0);
  EXPECT_EQ(ReadFile(target / "a.txt"), "A");
}

}  // namespace

int main(int argc, char** argv) {
  return RunWineSuite(argc, argv, Require7zz);
}
