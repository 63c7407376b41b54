// One table of build requests through both faces, tarvelo-cli and the
// window: a refused or failed request leaves the previous installer byte for
// byte and nothing beside it, and every problem is told in one run.
#include "pipeline/Pipeline.h"
#include "pipeline/Preflight.h"
// the tests
#include <QMessageBox>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "TestKit.h"
#include "UiTestSupport.h"

namespace {

namespace fs = std::filesystem;
using testkit::Quote;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Every name in the folder with its size and a hash of its bytes: what must
// not change. The CLI's own log and copy are no part of it.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "stderr.txt" || name == "cli") continue;
    if (!e.is_regular_file()) {
      all[name] = "<not a file>";
      continue;
    }
    const std::string bytes = testkit::ReadFile(e.path().string());
    all[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
  }
  return all;
}

// An editor that fails as a broken one does.
std::string FailingEditor(const testkit::ScratchDir& dir) {
  const std::string path = dir / "editor";
  testkit::WriteFile(path, "#!/bin/sh\nexit 3\n");
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

TEST_F(WindowTest, EveryFailureKeepsThePreviousInstallerThroughBothFaces) {
  ReplaceAgreed replace;  // the earlier installer is there: the window asks first
  testkit::ScratchDir dir;
  const std::string archive = testkit::Make7z(dir, "app.7z", {{"a.txt", "hello"}});
  const std::string big = testkit::Make7zOfSize(dir, 900 * 1024);
  const std::string icon = dir / "app.ico";
  WriteIcon(Q(icon));
  const std::string png = dir / "picture.ico";  // a PNG named .ico
  testkit::WriteFile(png, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'p'));
  const std::string notes = dir / "notes.txt";
  testkit::WriteFile(notes, "not an archive");
  const std::string settings = dir / "s.json";
  testkit::WriteFile(settings, "{}");
  const std::string editor = FailingEditor(dir);
  const std::string setup = dir / "setup.exe";
  const std::string previous = "an installer from an earlier run";

  struct Case {
    const char* what;
    std::string archive, output, icon, editor;
    std::string cliMore;      // options only the CLI has
    std::string cliSays;      // English
    QString windowSays;       // Chinese; empty: the window has no such field
    std::string limit;        // the CLI's shell runs `ulimit -f` with it first
  };
  const Case cases[] = {
      {"a missing archive", dir / "gone.7z", setup, "", "", "", "gone.7z does not exist", QStringLiteral("7z 压缩文件不存在")},
      {"no 7z archive", notes, setup, "", "", "", "is not a 7z archive", QStringLiteral("不是 7z 压缩文件")},
      {"a PNG named .ico", archive, setup, png, "", "", "is not an icon file", QStringLiteral("不是图标文件")},
      {"the output is the icon", archive, icon, icon, "", "", "over its own icon file", QStringLiteral("不能覆盖")},
      {"the output is the archive", archive, archive, "", "", "", "over its own archive", QStringLiteral("不能覆盖")},
      {"the output is the settings file", archive, settings, "", "", "--settings " + Quote(settings),
       "over its own settings file", {}},
      {"the output is the certificate", archive, dir / "cert.p12", "", "",
       "--sign-pkcs12 " + Quote(dir / "cert.p12") + " --sign-password-file " + Quote(dir / "pass.txt"),
       "over its own certificate file", {}},
      {"an editor that fails", archive, setup, icon, editor, "", "the icon could not be replaced, nothing was written",
       QStringLiteral("无法修改图标")},
      {"a full disk halfway", big, setup, "", "", "", "File too large", QStringLiteral("文件太大"), "400"},
  };
  testkit::WriteFile(dir / "pass.txt", "x\n");
  testkit::WriteFile(dir / "cert.p12", "not really a certificate");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool outputIsInput = c.output != setup;
    if (!outputIsInput) testkit::WriteFile(setup, previous);
    const auto before = Snapshot(dir.path().string());

    std::string args = "-q --archive " + Quote(c.archive) + " --output " + Quote(c.output);
    if (!c.icon.empty()) args += " --icon " + Quote(c.icon);
    if (!c.editor.empty()) args += " --editor " + Quote(c.editor);
    args += " " + c.cliMore;
    // The CLI's copy lies outside the folder compared.
    testkit::ScratchDir home;
    std::string line = "cd " + Quote(dir.path().string()) + " && LC_ALL=C.UTF-8 " +
                       Quote(testkit::ProgramCopy("tarvelo-cli", home.path())) + " " + args + " 2>&1";
    if (!c.limit.empty()) line = "ulimit -f " + c.limit + "; " + line;
    std::string said;
    EXPECT_NE(testkit::RunShell(line, &said), 0);
    EXPECT_NE(said.find(c.cliSays), std::string::npos) << said;
    EXPECT_EQ(Snapshot(dir.path().string()), before) << said;

    if (c.windowSays.isEmpty()) continue;
    Main()->archiveEdit->setText(Q(c.archive));
    Main()->installerEdit->setText(Q(c.output));
    Main()->iconEdit->setText(Q(c.icon));
    Main()->editorEdit->setText(Q(c.editor));
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
    if (!c.limit.empty()) {
      struct rlimit small = old;
      small.rlim_cur = std::stoul(c.limit) * 1024;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    const QString box = WindowRefusal();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(box.contains(c.windowSays)) << box.toStdString();
    EXPECT_EQ(Snapshot(dir.path().string()), before) << box.toStdString();
  }

  // The program itself, by another name too.
  testkit::ScratchDir home;
  const std::string cli = testkit::ProgramCopy("tarvelo-cli", home.path());
  fs::create_symlink(cli, home / "setup.exe");
  const std::string program = testkit::ReadFile(cli);
  std::string said;
  EXPECT_NE(testkit::RunShell("LC_ALL=C.UTF-8 " + Quote(cli) + " -q --archive " + Quote(archive) + " --output " +
                                  Quote(home / "setup.exe") + " 2>&1",
                              &said),
            0);
  EXPECT_NE(said.find("over its own running program"), std::string::npos) << said;
  EXPECT_EQ(testkit::ReadFile(cli), program);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string test = testkit::ReadFile(self);
  Main()->archiveEdit->setText(Q(archive));
  Main()->installerEdit->setText(Q(self));
  Main()->iconEdit->clear();
  Main()->editorEdit->clear();
  const QString box = WindowRefusal();
  EXPECT_TRUE(box.contains(QStringLiteral("不能覆盖创建时要读取的文件（本程序）"))) << box.toStdString();
  EXPECT_EQ(testkit::ReadFile(self), test);
}

// A folder holding every kind of problem, and a request wrong in every other
// way it can be: one run tells all of it.
TEST_F(WindowTest, AFolderWithEveryProblemIsToldCompletelyInOneRun) {
  testkit::ScratchDir dir;
  const fs::path app = dir.path() / "app";
  fs::create_directories(app / "docs");
  for (const char* name : {"docs/aux.txt", "trailing.", "docs/what?.txt", "README.TXT", "readme.txt", "ok.txt"})
    testkit::WriteFile((app / name).string(), "x");
  fs::create_symlink("/etc/passwd", app / "outside");
  ASSERT_EQ(mkfifo((app / "pipe").c_str(), 0600), 0);
  const std::string png = dir / "picture.ico";
  testkit::WriteFile(png, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'p'));
  testkit::WriteFile(dir / "s.json", R"({"Title": "Setup\r\nRunProgram=\"calc.exe"})");
  testkit::WriteFile(dir / "v.json", R"({"ProductName": "x"})");
  testkit::WriteFile(dir / "pass.txt", "x\n");
  testkit::WriteFile(dir / "setup.exe", "earlier");
  const auto before = Snapshot(dir.path().string());

  testkit::builder::CliResult r = testkit::builder::Cli(
      dir, "-q --settings " + Quote(dir / "s.json") + " --from-dir " + Quote(app.string()) + " --icon " + Quote(png) +
               " --version-info " + Quote(dir / "v.json") + " --sign-pkcs12 " + Quote(dir / "none.p12") +
               " --sign-password-file " + Quote(dir / "pass.txt") + " --output " + Quote(dir / "setup.exe"));
  EXPECT_NE(r.code, 0);
  for (const char* says : {"docs/aux.txt: ", "docs/what?.txt: ", "trailing.: ", "Windows sees the same name as",
                           "outside: a symbolic link to a place outside", "pipe: a FIFO", "field Title:",
                           "picture.ico is not an icon file", "field ProductVersion (or FileVersion) is missing",
                           "none.p12 does not exist"})
    EXPECT_NE(r.err.find(says), std::string::npos) << says << "\n" << r.err;
  EXPECT_EQ(Snapshot(dir.path().string()), before);

  // The window's request with the same folder: one box with all of it.
  Main()->installerEdit->setText(Q(dir / "setup.exe"));
  Main()->iconEdit->setText(Q(png));
  Main()->titleEdit->setText(QStringLiteral("安装\r\nRunProgram=\"calc.exe"));
  tarvelo::pipeline::BuildRequest request = Main()->ReadRequest();
  request.pipeline.FromDir = app.string();
  const tarvelo::pipeline::PreflightResult checked = tarvelo::pipeline::Preflight(request);
  const QString box = MainWindow::ProblemText(checked.problems);
  for (const QString& says : {QStringLiteral("docs/aux.txt: "), QStringLiteral("在 Windows 上与此名称相同"),
                              QStringLiteral("outside: 指向文件夹以外的符号链接"), QStringLiteral("pipe: 命名管道"),
                              QStringLiteral("设置项 Title"), QStringLiteral("不是图标文件"), QStringLiteral("未写入任何文件")})
    EXPECT_TRUE(box.contains(says)) << says.toStdString() << "\n" << box.toStdString();
  EXPECT_GE(checked.problems.List().size(), 3u);
}

// Stopped while 7zz packs: through the CLI by a signal, through the
// window's request by its cancel; either way nothing is left.
TEST_F(WindowTest, ARunStoppedWhilePackingLeavesNothing) {
  testkit::ScratchDir dir;
  const fs::path app = dir.path() / "app";
  fs::create_directories(app);
  testkit::WriteFile((app / "noise.bin").string(), testkit::NoiseBytes(24 << 20, 3));
  testkit::WriteFile(dir / "setup.exe", "earlier");
  const auto before = Snapshot(dir.path().string());

  // The CLI: ended by SIGTERM once packing has begun.
  testkit::ScratchDir home;
  const std::string cli = testkit::ProgramCopy("tarvelo-cli", home.path());
  const std::string line = "cd " + Quote(dir.path().string()) + " && (LC_ALL=C.UTF-8 " + Quote(cli) +
                           " --from-dir app --level 9 --output setup.exe 2>" + Quote(home / "err.txt") +
                           " & pid=$!; while ! grep -q packing " + Quote(home / "err.txt") +
                           " 2>/dev/null; do sleep 0.05; done; sleep 0.3; kill -TERM $pid; wait $pid; echo $?)";
  std::string status;
  testkit::RunShell(line, &status);
  EXPECT_EQ(status, std::to_string(128 + SIGTERM) + "\n");
  EXPECT_EQ(Snapshot(dir.path().string()), before);

  // The window's request: cancelled at the first percent of the packing.
  Main()->installerEdit->setText(Q(dir / "setup.exe"));
  tarvelo::pipeline::BuildRequest request = Main()->ReadRequest();
  request.pipeline.FromDir = app.string();
  request.pipeline.Level = 9;
  tarvelo::pipeline::PreflightResult checked = tarvelo::pipeline::Preflight(request);
  ASSERT_TRUE(checked.problems.Empty()) << checked.problems.List().front().message;
  bool packing = false, cancelled = false;
  tarvelo::pipeline::PipelineView view;
  view.step = [&](tarvelo::pipeline::Stage s, const std::string&) { packing = s == tarvelo::pipeline::Stage::Packing; };
  view.cancelled = [&] { return packing; };
  try {
    tarvelo::pipeline::RunPipeline(request, checked, view);
  } catch (const tarvelo::pipeline::Cancelled&) {
    cancelled = true;
  }
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(Snapshot(dir.path().string()), before);
}

}  // namespace
