// tarvelo-cli's build steps run for real: 7zz packing a folder, the resource
// editor putting version information in (read back by python3-pefile),
// osslsigncode signing with a throwaway certificate made by openssl.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>

#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "TestKit.h"
#include "pipeline/SettingsJson.h"
#include "pipeline/Pipeline.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testkit::Quote;
using testkit::ReadFile;
using testkit::ScratchDir;
using testkit::WriteFile;

// Within the test certificate's validity: it is checked at SOURCE_DATE_EPOCH.
const long long kEpoch = std::time(nullptr) / 3600 * 3600 + 3600;

struct Result {
  int code;
  std::string out;
  std::string err;
};

// This build's tarvelo-cli run from dir/cli, where it unpacks its editor.
// `env` goes in front of the command (VAR=value ...).
Result Cli(const ScratchDir& dir, const std::string& args, const std::string& env = "") {
  std::string errFile = dir / "stderr.txt";
  Result r;
  r.code = testkit::RunShell(
      "LC_ALL=C.UTF-8 " + env + " " + Quote(testkit::ProgramCopy("tarvelo-cli", dir / "cli")) + " " + args + " 2>" +
          Quote(errFile),
      &r.out);
  r.err = ReadFile(errFile);
  return r;
}

void SetTime(const fs::path& p, long long t) {
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// A build folder: a program, text, a hidden file and a sub-folder, created in
// the order given (the file system lists them in creation order) with fixed times.
const std::vector<std::pair<std::string, std::string>>& FolderFiles() {
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"app.exe", ""},  // filled with the module: a real x86-64 program
      {"readme.txt", std::string(20000, 'r')},
      {".config", "hidden=1\n"},
      {"lib/data.bin", testkit::NoiseBytes(150000, 3)},
      {"lib/more/deep.txt", "deep\n"},
  };
  return files;
}

fs::path MakeFolder(const ScratchDir& dir, const std::string& name, bool reversed) {
  fs::path root = dir.path() / name;
  auto files = FolderFiles();
  files[0].second = ReadFile(testkit::BinPath("tarvelo-sfx.exe"));
  if (reversed) std::reverse(files.begin(), files.end());
  for (const auto& [file, content] : files) {
    fs::create_directories((root / file).parent_path());
    WriteFile((root / file).string(), content);
  }
  long long t = 1600000000;
  for (const auto& e : fs::recursive_directory_iterator(root)) SetTime(e.path(), t + 1000 * fs::relative(e.path(), root).string().size());
  SetTime(root, t);
  return root;
}

// Names the folder holds besides the given ones: a temporary left behind shows.
std::vector<std::string> Leftovers(const ScratchDir& dir, std::initializer_list<std::string> known) {
  std::vector<std::string> extra;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    std::string n = e.path().filename().string();
    if (std::find(known.begin(), known.end(), n) == known.end()) extra.push_back(n);
  }
  return extra;
}

// A throwaway code-signing certificate in cert.pem / cert.p12, its password in pass.txt.
void MakeCertificate(const ScratchDir& dir) {
  WriteFile(dir / "pass.txt", "test-only-pass\n");
  std::string log;
  ASSERT_EQ(testkit::RunShell("cd " + Quote(dir.path().string()) +
                                  " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 400"
                                  " -subj /CN=Tarvelo-Test -addext extendedKeyUsage=codeSigning 2>&1"
                                  " && openssl pkcs12 -export -inkey key.pem -in cert.pem"
                                  " -out cert.p12 -passout file:pass.txt 2>&1",
                              &log),
            0)
      << log;
}

int Verify(const ScratchDir& dir, const std::string& exe, std::string* log) {
  return testkit::RunShell("osslsigncode verify -CAfile " + Quote(dir / "cert.pem") + " -in " + Quote(exe) + " 2>&1", log);
}

// python3-pefile's view of a program's resources.
json PeResources(const ScratchDir& dir, const std::string& exe) {
  WriteFile(dir / "peread.py", R"(import hashlib, json, sys, pefile
pe = pefile.PE(sys.argv[1])
out = {"versions": [], "others": {}, "strings": {}, "langs": [], "translation": ""}
for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    for n in t.directory.entries:
        for l in n.directory.entries:
            key = "%s/%s/%d" % (t.id if t.id is not None else str(t.name), n.id if n.id is not None else str(n.name), l.id)
            data = pe.get_data(l.data.struct.OffsetToData, l.data.struct.Size)
            if t.id == 16:
                out["versions"].append(key)
            else:
                out["others"][key] = hashlib.sha256(data).hexdigest()
if hasattr(pe, "VS_FIXEDFILEINFO"):
    f = pe.VS_FIXEDFILEINFO[0]
    out["fixed"] = [f.Signature, f.FileVersionMS, f.FileVersionLS, f.ProductVersionMS, f.ProductVersionLS,
                    f.FileDateMS, f.FileDateLS, f.FileType]
    for fi in pe.FileInfo[0]:
        for st in getattr(fi, "StringTable", []):
            out["langs"].append(st.LangID.decode())
            for k, v in st.entries.items():
                out["strings"][k.decode()] = v.decode("utf-8")
        for v in getattr(fi, "Var", []):
            out["translation"] = v.entry.get(b"Translation", "")
print(json.dumps(out))
)");
  std::string text;
  EXPECT_EQ(testkit::RunShell("/usr/bin/python3 " + Quote(dir / "peread.py") + " " + Quote(exe) + " 2>&1", &text), 0) << text;
  return json::parse(text, nullptr, false);
}

// 7zz's listing of the archive inside an installer: path, modification time and attributes.
std::string ArchiveListing(const std::string& exe) {
  std::string list;
  EXPECT_EQ(testkit::RunShell("7zz l -slt " + Quote(exe) + " 2>&1 | grep -E '^(Path|Modified|Attributes) = ' | tail -n +2",
                              &list),
            0);
  return list;
}

TEST(Pipeline, FolderToVersionedSignedInstallerInOneCommand) {
  ScratchDir dir;
  MakeCertificate(dir);
  fs::path folder = MakeFolder(dir, "app", false);
  WriteFile(dir / "version.json", R"({"ProductName": "Démo 演示", "ProductVersion": "2.5", "FileVersion": "2.5.1.77",
    "CompanyName": "ACME", "FileDescription": "Démo setup", "LegalCopyright": "© 2026 ACME",
    "OriginalFilename": "setup.exe"})");
  std::string exe = dir / "setup.exe";
  Result r = Cli(dir,
                 "--from-dir " + Quote(folder.string()) + " --level 7 --version-info " + Quote(dir / "version.json") +
                     " --sign-pkcs12 " + Quote(dir / "cert.p12") + " --sign-password-file " + Quote(dir / "pass.txt") +
                     " --output " + Quote(exe),
                 "SOURCE_DATE_EPOCH=" + std::to_string(kEpoch));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.rfind("packing " + folder.string() + "\n", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("\nwriting the installer\n"), std::string::npos) << r.err;
  EXPECT_EQ(Leftovers(dir, {"app", "setup.exe", "version.json", "cert.pem", "cert.p12", "key.pem", "pass.txt",
                            "stderr.txt", "cli"}),
            std::vector<std::string>{});
  // The editor that put the version in is this build's.
  EXPECT_TRUE(ReadFile(dir / "cli/ResHacker.exe") == ReadFile(testkit::BinPath("tarvelo-rsrc")));

  std::string log;
  EXPECT_EQ(Verify(dir, exe, &log), 0) << log;

  // The archive: names relative to the folder, hidden files, times and attributes of the files.
  std::string list = ArchiveListing(exe);
  for (const auto& [file, content] : FolderFiles())
    EXPECT_NE(list.find("Path = " + file + "\nModified = "), std::string::npos) << file << "\n" << list;
  EXPECT_EQ(list.find("Created"), std::string::npos);
  EXPECT_NE(list.find("Attributes = A -rw"), std::string::npos) << list;
  EXPECT_NE(list.find("Attributes = D drwx"), std::string::npos) << list;
  // tarvelo-unsfx reads the signed installer and gives the files back unchanged.
  ASSERT_EQ(testkit::RunShell(Quote(testkit::BinPath("tarvelo-unsfx")) + " " + Quote(exe) + " -o " + Quote(dir / "out") +
                                  " 2>&1",
                              &log),
            0)
      << log;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    fs::path rel = fs::relative(e.path(), folder);
    ASSERT_TRUE(fs::exists(dir.path() / "out" / rel)) << rel;
    if (e.is_regular_file()) {
      EXPECT_TRUE(ReadFile(e.path()) == ReadFile((dir.path() / "out" / rel).string())) << rel;
      EXPECT_EQ(fs::last_write_time(e.path()), fs::last_write_time(dir.path() / "out" / rel)) << rel;
    }
  }

  // The version resource replaced the module's; every other resource is the
  // module's own, and the languages' texts the assembly added (RCDATA 1).
  json mine = PeResources(dir, exe), module = PeResources(dir, testkit::BinPath("tarvelo-sfx.exe"));
  EXPECT_EQ(mine["versions"], json::array({"16/1/0"}));
  EXPECT_TRUE(mine["others"].contains("10/1/0"));
  mine["others"].erase("10/1/0");
  EXPECT_EQ(mine["others"], module["others"]);
  EXPECT_EQ(mine["langs"], json::array({"000004b0"}));
  EXPECT_EQ(mine["translation"], "0x0000 0x04b0");
  EXPECT_EQ(mine["strings"], json({{"ProductName", "Démo 演示"}, {"ProductVersion", "2.5"}, {"FileVersion", "2.5.1.77"},
                                   {"CompanyName", "ACME"}, {"FileDescription", "Démo setup"},
                                   {"LegalCopyright", "© 2026 ACME"}, {"OriginalFilename", "setup.exe"}}));
  unsigned long long filetime = (kEpoch + 11644473600ULL) * 10000000ULL;
  EXPECT_EQ(mine["fixed"], json::array({0xFEEF04BD, (2 << 16) | 5, (1 << 16) | 77, (2 << 16) | 5, 0,
                                        filetime >> 32, filetime & 0xFFFFFFFF, 1}));

  // A byte of the archive flipped after signing breaks the signature.
  std::string bytes = ReadFile(exe);
  std::size_t at = bytes.size() - 20000;
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
  WriteFile(dir / "flipped.exe", bytes);
  EXPECT_NE(Verify(dir, dir / "flipped.exe", &log), 0) << log;
}

TEST(Pipeline, SameInputsGiveTheSameBytesWhateverOrderTheFilesWereMadeIn) {
  ScratchDir dir;
  MakeCertificate(dir);
  fs::path first = MakeFolder(dir, "first", false), second = MakeFolder(dir, "second", true);
  WriteFile(dir / "s.json", R"({"Title": "Same", "ProductName": "Same", "FileVersion": "1.0.0.1"})");
  std::string common = "-q --settings " + Quote(dir / "s.json") + " --sign-pkcs12 " + Quote(dir / "cert.p12") +
                       " --sign-password-file " + Quote(dir / "pass.txt");
  const std::string epoch = "SOURCE_DATE_EPOCH=" + std::to_string(kEpoch);
  for (const auto& [folder, out] : {std::pair{first, "one.exe"}, std::pair{second, "two.exe"}}) {
    Result r = Cli(dir, common + " --from-dir " + Quote(folder.string()) + " --output " + Quote(dir / out), epoch);
    ASSERT_EQ(r.code, 0) << r.err;
  }
  EXPECT_TRUE(ReadFile(dir / "one.exe") == ReadFile(dir / "two.exe"));
  std::string log;
  EXPECT_EQ(Verify(dir, dir / "two.exe", &log), 0) << log;

  // Another epoch changes the version's date and the signing time, nothing else of the request.
  ASSERT_EQ(Cli(dir, common + " --from-dir " + Quote(first.string()) + " --output " + Quote(dir / "three.exe"),
                "SOURCE_DATE_EPOCH=1800000000")
                .code,
            0);
  EXPECT_FALSE(ReadFile(dir / "one.exe") == ReadFile(dir / "three.exe"));
}

TEST(Pipeline, PrintSettingsIsAStartingPointThatReadsBackTheSame) {
  ScratchDir dir;
  WriteFile(dir / "s.json", R"({"Title": "标题", "FromDir": "build/app", "ProductName": "P", "Shortcuts": [{"Name": "N"}]})");
  WriteFile(dir / "v.json", R"({"FileVersion": "3.2.1"})");
  Result first = Cli(dir, "--settings " + Quote(dir / "s.json") + " --version-info " + Quote(dir / "v.json") +
                              " --level 9 --output out.exe --print-settings");
  ASSERT_EQ(first.code, 0) << first.err;
  json j = json::parse(first.out);
  EXPECT_EQ(j["FromDir"], "build/app");
  EXPECT_EQ(j["Level"], 9);
  EXPECT_EQ(j["FileVersion"], "3.2.1");
  EXPECT_EQ(j["SfxFile"], "out.exe");
  EXPECT_EQ(j["Title"], "标题");
  EXPECT_EQ(j["ExtractDialogText"], "");  // the module's own text, in the end user's language
  EXPECT_EQ(j["BeginPrompt"], "");
  EXPECT_EQ(j["GuiFlags"], 191);
  EXPECT_EQ(j["Shortcuts"].size(), 5u);
  // Every field of the record, the steps' fields and nothing else.
  pipeline::PipelineSettings pipeline;
  InstallerSettings back = pipeline::ParseSettingsJson(first.out, CodePage::Utf8(), CodePage::Utf8(), pipeline);
  EXPECT_EQ(j.size(), 23u + 2u + 7u);
  EXPECT_EQ(back.Title, "标题");
  EXPECT_EQ(back.Shortcuts[0].Name, "N");
  EXPECT_EQ(pipeline.Version.ProductName, "P");

  WriteFile(dir / "printed.json", first.out);
  Result second = Cli(dir, "--settings " + Quote(dir / "printed.json") + " --print-settings");
  EXPECT_EQ(second.out, first.out);
  // An archive named on the command line replaces the file's folder.
  Result third = Cli(dir, "--settings " + Quote(dir / "printed.json") + " --archive a.7z --print-settings");
  ASSERT_EQ(third.code, 0) << third.err;
  EXPECT_EQ(json::parse(third.out)["FromDir"], "");
  EXPECT_EQ(json::parse(third.out)["ArchiveFile"], "a.7z");
}

TEST(Pipeline, ErrorsAreOneLineWithTheirCodeAndWriteNothing) {
  ScratchDir dir;
  MakeCertificate(dir);
  fs::path folder = MakeFolder(dir, "app", false);
  WriteFile(dir / "wrong-pass.txt", "not-it\n");
  WriteFile(dir / "bad-version.json", R"({"FileVersion": "1.2.beta"})");
  WriteFile(dir / "both.json", R"({"FromDir": "app", "ArchiveFile": "a.7z"})");
  fs::create_directories(dir.path() / "only7zz");
  fs::create_symlink("/usr/bin/7zz", dir.path() / "only7zz" / "7zz");
  fs::create_symlink("/usr/bin/openssl", dir.path() / "only7zz" / "openssl");
  const std::string app = " --from-dir " + Quote(folder.string());
  const std::string sign = " --sign-pkcs12 " + Quote(dir / "cert.p12") + " --sign-password-file ";
  const std::string out = " --output " + Quote(dir / "setup.exe");
  const struct {
    std::string args, env;
    int code;
    std::string message;
  } cases[] = {
      {app + " --archive a.7z" + out, "", 1, "--from-dir and --archive cannot be used together"},
      {"--settings " + Quote(dir / "both.json") + out, "", 1, "FromDir and ArchiveFile cannot be used together"},
      // A missing folder is a missing archive: the same code.
      {" --from-dir " + Quote(dir / "none") + out, "", 2, "does not exist or is not a folder"},
      {" --archive " + Quote(dir / "none.7z") + out, "", 2, "none.7z"},
      {app + " --output " + Quote(folder / "setup.exe"), "", 1, "would lie inside the folder"},
      {app + " --level 10" + out, "", 1, "--level must be 0 to 9"},
      {app + " --version-info " + Quote(dir / "bad-version.json") + out, "", 1, "field FileVersion: \"1.2.beta\""},
      {app + " --sign-pkcs12 " + Quote(dir / "cert.p12") + out, "", 1, "needs --sign-password-file"},
      {app + " --timestamp-url http://127.0.0.1:9/" + out, "", 1, "--timestamp-url needs --sign-pkcs12"},
      {app + sign + Quote(dir / "nopass.txt") + out, "", 1, "password file"},
      {app + out, "SOURCE_DATE_EPOCH=yesterday", 1, "SOURCE_DATE_EPOCH must be a whole number"},
      {app + out, "PATH=/nonexistent", 3, "install the Debian package 7zip"},
      {app + sign + Quote(dir / "pass.txt") + out, "PATH=" + Quote(dir / "only7zz"), 3,
       "install the Debian package osslsigncode"},
      {app + " --version-info " + Quote(dir / "good.json") + " --editor /bin/false" + out, "", 5,
       "the version information could not be put in"},
      {app + sign + Quote(dir / "wrong-pass.txt") + out, "", 6, "wrong-pass.txt does not open"},
      {app + " --version-info " + Quote(dir / "name-only.json") + out, "", 1, "field ProductVersion (or FileVersion)"},
      {app + " --output " + Quote(dir / "no/such.exe"), "", 2, "the output folder " + (dir / "no") + " does not exist"},
      // Nothing listens there: the time stamp cannot be had, and signing fails as a whole.
      {app + sign + Quote(dir / "pass.txt") + " --timestamp-url http://127.0.0.1:1/" + out, "", 6, "127.0.0.1:1"},
  };
  WriteFile(dir / "good.json", R"({"ProductName": "x", "ProductVersion": "1"})");
  WriteFile(dir / "name-only.json", R"({"ProductName": "x"})");
  WriteFile(dir / "setup.exe", "an older installer that must survive");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = Cli(dir, "-q " + c.args, c.env);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(ReadFile(dir / "setup.exe"), "an older installer that must survive");
    EXPECT_EQ(Leftovers(dir, {"app", "setup.exe", "cert.pem", "cert.p12", "key.pem", "pass.txt", "wrong-pass.txt",
                              "bad-version.json", "both.json", "good.json", "name-only.json", "only7zz", "stderr.txt",
                              "cli"}),
              std::vector<std::string>{});
    EXPECT_EQ(Leftovers(dir, {}).size(), 14u);  // nothing left inside the folder either
    EXPECT_FALSE(fs::exists(folder / "archive.7z"));
  }
}

// Ended by a signal halfway (as by Ctrl-C in a pipeline): the temporary
// folder goes with it and an older installer stays.
TEST(Pipeline, ASignalHalfwayLeavesNoTemporaryFolder) {
  ScratchDir dir;
  fs::path folder = MakeFolder(dir, "app", false);
  fs::create_directories(dir.path() / "bin");
  // In 7zz's place: writes part of the archive (the argument before the
  // last), then has tarvelo-cli ended.
  WriteFile(dir / "bin/7zz", "#!/bin/sh\nfor a; do archive=$prev; prev=$a; done\necho partial > \"$archive\"\n"
                             "kill -TERM $PPID\n");
  fs::permissions(dir.path() / "bin/7zz", fs::perms::owner_all);
  WriteFile(dir / "setup.exe", "older");
  Result r = Cli(dir, "-q --from-dir " + Quote(folder.string()) + " --output " + Quote(dir / "setup.exe"),
                 "PATH=" + Quote(dir / "bin") + ":/usr/bin:/bin");
  EXPECT_EQ(r.code, 128 + SIGTERM) << r.err;
  EXPECT_EQ(ReadFile(dir / "setup.exe"), "older");
  EXPECT_EQ(Leftovers(dir, {"app", "bin", "setup.exe", "stderr.txt", "cli"}), std::vector<std::string>{});
}

// A cancel asked while the folder is still being copied into the staging
// folder stops the copy at the next file, or inside a large one: 7zz never
// runs, the older installer stays and nothing is left beside it.
TEST(Pipeline, ACancelWhileTheFolderIsCopiedStopsTheCopy) {
  const struct {
    const char* name;
    int files;
    std::size_t bytes;
  } cases[] = {
      {"many files", 300, 64 << 10},
      {"one large file", 1, 64u << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const fs::path folder = dir.path() / "app";
    fs::create_directories(folder);
    for (int i = 0; i < c.files; ++i) {
      const fs::path file = folder / ("file" + std::to_string(i) + ".bin");
      WriteFile(file.string(), std::string(c.bytes, static_cast<char>('a' + i % 26)));
      // Not the permissions the archive stores: copied, not linked.
      fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    WriteFile(dir / "setup.exe", "an older installer that must survive");

    pipeline::BuildRequest request;
    request.settings = pipeline::ParseSettingsJson("{}", AnsiCodePage(), request.pathPage, request.pipeline);
    request.pipeline.FromDir = folder.string();
    request.settings.SfxFile = dir / "setup.exe";
    pipeline::PreflightResult checked = pipeline::Preflight(request);
    ASSERT_TRUE(checked.problems.Empty()) << checked.problems.List().front().message;

    bool packing = false;
    int asked = 0, percents = 0;
    pipeline::PipelineView view;
    view.step = [&](pipeline::Stage stage, const std::string&) { packing = stage == pipeline::Stage::Packing; };
    view.percent = [&](int) { ++percents; };
    // The first question of the packing comes before the first file; the
    // answer turns to "cancel" after it.
    view.cancelled = [&] { return packing && ++asked > 1; };
    EXPECT_THROW(pipeline::RunPipeline(request, checked, view), pipeline::Cancelled);
    EXPECT_EQ(asked, 2) << "the copy went on after the cancel";
    EXPECT_EQ(percents, 0) << "7zz ran";
    EXPECT_EQ(ReadFile(dir / "setup.exe"), "an older installer that must survive");
    EXPECT_EQ(Leftovers(dir, {"app", "setup.exe"}), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tarvelo
