// What a CI job meets: installers that reproduce from any checkout, failures
// known from the inputs reported before any packing, time stamps that end,
// progress that does not flood a log. Real 7zz, osslsigncode and openssl.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <thread>

#include "TestKit.h"
#include "pipeline/FromDir.h"
#include "pipeline/Preflight.h"
#include "cli/Progress.h"
#include "pipeline/HelperMessage.h"
#include "output/Sentences.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using testkit::Quote;
using testkit::ReadFile;
using testkit::ScratchDir;
using testkit::WriteFile;
using Clock = std::chrono::steady_clock;

struct Result {
  int code;
  std::string err;
  double seconds;
};

Result Cli(const ScratchDir& dir, const std::string& args, const std::string& env = "") {
  std::string errFile = dir / "stderr.txt";
  auto start = Clock::now();
  Result r;
  r.code = testkit::RunShell("LC_ALL=C.UTF-8 " + env + " " +
                             Quote(testkit::ProgramCopy("tarvelo-cli", dir.path() / "cli")) + " " + args + " 2>" +
                             Quote(errFile) + " </dev/null");
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.err = ReadFile(errFile);
  return r;
}

void Shell(const std::string& line) {
  std::string log;
  ASSERT_EQ(testkit::RunShell(line + " 2>&1", &log), 0) << line << "\n" << log;
}

// Certificates from openssl: good (code signing), expired, server authentication only.
void MakeCertificates(const ScratchDir& dir) {
  WriteFile(dir / "pass.txt", "test-only-pass\n");
  WriteFile(dir / "wrong.txt", "not-the-pass\n");
  const std::string d = Quote(dir.path().string());
  Shell("cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out server.pem -days 30"
        " -subj /CN=Server"
        " -addext extendedKeyUsage=serverAuth"
        // openssl 3.0's req cannot date a certificate back; its ca can: a good one valid
        // since 2020 (a commit time in the past is inside it), one whose life ended then.
        " && openssl req -new -key key.pem -subj /CN=Expired -out expired.csr"
        " && openssl req -new -key key.pem -subj /CN=Good -out good.csr"
        " && printf '[ca]\\ndefault_ca=c\\n[c]\\ndatabase=index.txt\\nnew_certs_dir=.\\nserial=serial\\n"
        "policy=p\\ndefault_md=sha256\\nx509_extensions=e\\n[p]\\ncommonName=supplied\\n[e]\\n"
        "extendedKeyUsage=codeSigning\\n' > ca.cnf && touch index.txt && echo 01 > serial"
        " && openssl ca -batch -config ca.cnf -selfsign -keyfile key.pem -in expired.csr -out expired.pem"
        " -startdate 20200101000000Z -enddate 20200201000000Z -notext"
        " && openssl ca -batch -config ca.cnf -selfsign -keyfile key.pem -in good.csr -out good.pem"
        " -startdate 20200101000000Z -enddate 20991231000000Z -notext"
        " && openssl req -new -key key.pem -subj /CN=Future -out future.csr"
        " && openssl ca -batch -config ca.cnf -selfsign -keyfile key.pem -in future.csr -out future.pem"
        " -startdate 20990101000000Z -enddate 20991231000000Z -notext"
        " && for c in good server expired future; do openssl pkcs12 -export -inkey key.pem -in $c.pem -out $c.p12"
        " -passout file:pass.txt || exit 1; done");
}

// Made in this order with this umask, at the present time: what a fresh checkout gives.
fs::path Checkout(const ScratchDir& dir, const std::string& name, mode_t umaskBits) {
  fs::path root = dir.path() / name;
  mode_t old = umask(umaskBits);
  fs::create_directories(root / "lib/deep");
  WriteFile((root / "app.exe").string(), ReadFile(testkit::BinPath("tarvelo-sfx.exe")));
  WriteFile((root / "lib/data.bin").string(), testkit::NoiseBytes(100000, 5));
  WriteFile((root / "lib/deep/notes.txt").string(), std::string(30000, 'n'));
  WriteFile((root / "readonly.txt").string(), "keep\n");
  umask(old);
  fs::permissions(root / "readonly.txt", fs::perms::owner_write | fs::perms::group_write, fs::perm_options::remove);
  return root;
}

TEST(Reproducible, TwoCheckoutsAtDifferentTimesAndUmasksGiveTheSameInstaller) {
  ScratchDir dir;
  MakeCertificates(dir);
  fs::path first = Checkout(dir, "one", 022);
  sleep(1);  // a later checkout: every time differs
  fs::path second = Checkout(dir, "two", 002);
  ASSERT_NE(fs::status(first / "lib/data.bin").permissions(), fs::status(second / "lib/data.bin").permissions());
  // A commit time before the checkouts, and one file older than it, whose time is kept.
  const long long epoch = std::time(nullptr) - 86400;
  for (const fs::path& root : {first, second}) {
    struct timespec old[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root / "lib/deep/notes.txt").c_str(), old, 0), 0);
  }
  WriteFile(dir / "v.json", R"({"ProductName": "Same", "ProductVersion": "1.2"})");
  const std::string common = "-q --version-info " + Quote(dir / "v.json") + " --sign-pkcs12 " +
                             Quote(dir / "good.p12") + " --sign-password-file " + Quote(dir / "pass.txt");
  const std::string env = "SOURCE_DATE_EPOCH=" + std::to_string(epoch);
  Result a = Cli(dir, common + " --from-dir " + Quote(first) + " --output " + Quote(dir / "one.exe"), "umask 022; " + env);
  ASSERT_EQ(a.code, 0) << a.err;
  Result b = Cli(dir, common + " --from-dir " + Quote(second) + " --output " + Quote(dir / "two.exe"), "umask 002; " + env);
  ASSERT_EQ(b.code, 0) << b.err;
  EXPECT_TRUE(ReadFile(dir / "one.exe") == ReadFile(dir / "two.exe"));

  // What the archive holds: the later times clamped, the older kept; read-only from the owner's bit.
  std::string list;
  ASSERT_EQ(testkit::RunShell("7zz l -slt " + Quote(dir / "one.exe") +
                                  " | grep -E '^(Path|Modified|Attributes) = ' | tail -n +2",
                              &list),
            0);
  char stamp[32];
  std::time_t t = epoch;
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
  EXPECT_NE(list.find("Path = app.exe\nModified = " + std::string(stamp)), std::string::npos) << list;
  EXPECT_NE(list.find("Path = lib\nModified = " + std::string(stamp)), std::string::npos) << list;
  t = 1500000000;
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
  EXPECT_NE(list.find("Path = lib/deep/notes.txt\nModified = " + std::string(stamp)), std::string::npos) << list;
  EXPECT_NE(list.find("Path = readonly.txt\nModified = "), std::string::npos);
  EXPECT_NE(list.find("Attributes = RA -r--r--r--"), std::string::npos) << list;
  EXPECT_EQ(list.find("rw-rw"), std::string::npos) << "the umask's group bits were stored\n" << list;
  // The checkouts themselves were only read.
  EXPECT_NE(fs::last_write_time(second / "app.exe"), fs::last_write_time(dir.path() / "one.exe"));
  EXPECT_EQ(fs::status(second / "lib/data.bin").permissions() & fs::perms::group_write, fs::perms::group_write);
}

TEST(Reproducible, AnyThreadCountGivesTheSameArchive) {
  ScratchDir dir;
  fs::path root = dir.path() / "src";
  fs::create_directories(root);
  // Enough to fill several of level 1's chunks, in text that LZMA2 works on.
  std::string text;
  for (long long i = 0; text.size() < 6000000; ++i) text += "line " + std::to_string(i * 7919 % 100003) + " of the log\n";
  WriteFile((root / "log.txt").string(), text);
  WriteFile((root / "noise.bin").string(), testkit::NoiseBytes(500000, 9));
  std::vector<std::string> archives;
  for (const char* threads : {"-mmt=1", "-mmt=3"}) {
    std::vector<std::string> args = pipeline::PackArguments((dir.path() / (std::string(threads) + ".7z")).string(), 1);
    auto it = std::find(args.begin(), args.end(), "-mmt=on");
    ASSERT_NE(it, args.end());
    *it = threads;
    std::string line = "cd " + Quote(root.string()) + " &&";
    for (const std::string& a : args) line += " " + Quote(a);
    Shell(line + " >/dev/null");
    archives.push_back(ReadFile(args[args.size() - 2]));
  }
  EXPECT_TRUE(archives[0] == archives[1]) << "the thread count changed the archive";
  std::string list;
  ASSERT_EQ(testkit::RunShell("7zz l -slt " + Quote(dir / "-mmt=1.7z") + " | grep '^Method = .' | sort -u", &list), 0);
  EXPECT_NE(list.find("LZMA2"), std::string::npos) << list;
}

// A large folder: what the pre-flight knows must not wait for the packing.
class LargeFolder : public testing::Test {
 protected:
  void SetUp() override {
    MakeCertificates(dir_);
    root_ = dir_.path() / "app";
    fs::create_directories(root_ / "docs");
    int fd = ::open((root_ / "big.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 200 << 20), 0);  // sparse: made at once, read as zeros
    ::close(fd);
    WriteFile((root_ / "readme.txt").string(), "hello\n");
  }
  ScratchDir dir_;
  fs::path root_;
};

TEST_F(LargeFolder, BadNamesABadBlockAndABadPasswordFailInTheFirstSecondsAllListed) {
  for (const char* bad : {"docs/aux.txt", "trailing.", "docs/what?.txt"}) WriteFile((root_ / bad).string(), "x");
  WriteFile((root_ / "README.TXT").string(), "clash");
  const std::string out = " --output " + Quote(dir_ / "setup.exe");
  WriteFile(dir_ / "s.json", R"({"Title": "Setup\r\nRunProgram=\"calc.exe"})");
  Result r = Cli(dir_, "--settings " + Quote(dir_ / "s.json") + " --from-dir " + Quote(root_) + " --sign-pkcs12 " +
                           Quote(dir_ / "good.p12") + " --sign-password-file " + Quote(dir_ / "wrong.txt") + out);
  EXPECT_EQ(r.code, 2) << r.err;
  for (const char* line : {"\n  docs/aux.txt: ", "\n  docs/what?.txt: ", "\n  trailing.: ",
                           "\n  readme.txt: Windows sees the same name as README.TXT\n"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  EXPECT_NE(r.err.find("wrong.txt does not open"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\ntarvelo-cli: field Title: it holds a line break"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("packing"), std::string::npos) << r.err;
  // Generous: packing 200 MB takes far longer on the machines this runs on.
  EXPECT_LT(r.seconds, 15.0);
  EXPECT_FALSE(fs::exists(dir_ / "setup.exe"));
  for (const auto& e : fs::directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().filename().string().find(".tarvelo-"), std::string::npos) << e.path();
}

TEST_F(LargeFolder, UnusableCertificatesAreRefusedSayingWhy) {
  const struct {
    const char* p12;
    std::string env;
    const char* why;
  } cases[] = {
      {"expired.p12", "", "expired 2020-02-01"},
      {"server.p12", "", "is not for code signing"},
      {"future.p12", "", "is not valid before 2099-01-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p12);
    const std::string sign = " --sign-pkcs12 " + Quote(dir_ / c.p12) + " --sign-password-file " + Quote(dir_ / "pass.txt");
    Result r = Cli(dir_, "--from-dir " + Quote(root_) + sign + " --output " + Quote(dir_ / "setup.exe"), c.env);
    EXPECT_EQ(r.code, 6) << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--allow-test-certificate"), std::string::npos) << r.err;
    EXPECT_LT(r.seconds, 15.0);
    EXPECT_FALSE(fs::exists(dir_ / "setup.exe"));
  }
  // Allowed explicitly, a test certificate signs, with a warning.
  fs::remove(root_ / "big.bin");
  Result r = Cli(dir_, "--from-dir " + Quote(root_) + " --sign-pkcs12 " + Quote(dir_ / "server.p12") +
                           " --sign-password-file " + Quote(dir_ / "pass.txt") + " --allow-test-certificate -q" +
                           " --output " + Quote(dir_ / "setup.exe"));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("warning: the certificate CN = Server"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "setup.exe"));
}

// The signing time with SOURCE_DATE_EPOCH: the epoch moved into the
// certificate's validity. A commit older than a renewed certificate signs at
// the certificate's start, verifies, and gives the same bytes every time.
TEST(SigningTime, IsTheEpochMovedIntoTheCertificatesValidity) {
  pipeline::CertificateFacts facts;
  facts.notBefore = 1000;
  facts.notAfter = 2000;
  EXPECT_EQ(pipeline::SigningTime(facts, 500), 1000);
  EXPECT_EQ(pipeline::SigningTime(facts, 1500), 1500);
  EXPECT_EQ(pipeline::SigningTime(facts, 2500), 2000);

  ScratchDir dir;
  Shell("cd " + Quote(dir.path().string()) +
        " && printf 'test-only-pass\\n' > pass.txt"
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out renewed.pem -days 30 -subj /CN=Renewed"
        " -addext extendedKeyUsage=codeSigning"
        " && openssl pkcs12 -export -inkey key.pem -in renewed.pem -out renewed.p12 -passout file:pass.txt");
  fs::create_directories(dir.path() / "app");
  WriteFile(dir / "app/a.txt", "a");
  const std::string sign = " --sign-pkcs12 " + Quote(dir / "renewed.p12") + " --sign-password-file " + Quote(dir / "pass.txt");
  std::string first;
  for (const char* name : {"one.exe", "two.exe"}) {
    Result r = Cli(dir, "-q --from-dir " + Quote(dir / "app") + sign + " --output " + Quote(dir / name),
                   "SOURCE_DATE_EPOCH=1500000000");
    ASSERT_EQ(r.code, 0) << r.err;
    if (first.empty()) first = ReadFile(dir / name);
    else EXPECT_EQ(ReadFile(dir / name), first) << "the second signature differs";
  }
  std::string verified;
  EXPECT_EQ(testkit::RunShell("osslsigncode verify -in " + Quote(dir / "one.exe") + " -CAfile " +
                                  Quote(dir / "renewed.pem") + " 2>&1",
                              &verified),
            0)
      << verified;
  EXPECT_NE(verified.find("Signature verification: ok"), std::string::npos) << verified;
  // Recorded: the certificate's start, not the older epoch.
  std::string start;
  ASSERT_EQ(testkit::RunShell("openssl x509 -noout -startdate -in " + Quote(dir / "renewed.pem"), &start), 0);
  start = start.substr(start.find('=') + 1);
  start.pop_back();
  EXPECT_NE(verified.find("Signing time: " + start), std::string::npos) << verified << "\nstart: " << start;
}

TEST_F(LargeFolder, ProgressInALogIsAFewLinesPerStep) {
  fs::resize_file(root_ / "big.bin", 100 << 20);
  WriteFile((root_ / "noise.bin").string(), testkit::NoiseBytes(4 << 20, 4));
  Result r = Cli(dir_, "--from-dir " + Quote(root_) + " --level 1 --output " + Quote(dir_ / "setup.exe"));
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = std::count(r.err.begin(), r.err.end(), '\n');
  // Two steps: their own lines, then at most one per 5% each, and one per 5 seconds.
  EXPECT_LE(lines, 2 + 2 * 21 + static_cast<long>(r.seconds / 5) + 1) << r.err;
  EXPECT_GE(lines, 3) << r.err;
  EXPECT_EQ(r.err.rfind("packing ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("\nwriting the installer 100%\n"), std::string::npos) << r.err;

  Result quiet = Cli(dir_, "-q --from-dir " + Quote(root_) + " --level 0 --output " + Quote(dir_ / "quiet.exe"));
  EXPECT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
}

TEST(Progress, LinesInALogComeAtMostEveryFivePercentOrFiveSeconds) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* to = open_memstream(&text, &size);
  Clock::time_point now{};
  {
    cli::Progress p(false, to, false, [&] { return now; });
    p.Step("packing", "app");
    for (int i = 0; i <= 100; ++i) p.Percent(i);  // at once: every 5%
    p.Step("signing");
    p.Percent(1);
    now += std::chrono::seconds(6);
    p.Percent(2);  // slow: the time brings a line
    p.Percent(3);
  }
  std::fclose(to);
  std::string lines(text, size);
  std::free(text);
  std::string want = "packing app\n";
  for (int i = 5; i <= 100; i += 5) want += "packing app " + std::to_string(i) + "%\n";
  want += "signing\nsigning 2%\n";
  EXPECT_EQ(lines, want);
}

TEST(Words, HelpersMessagesKeepEveryLine) {
  EXPECT_EQ(pipeline::WholeMessage("\nSystem ERROR:\nNo space left on device\n\n", "none"),
            "System ERROR: No space left on device");
  EXPECT_EQ(pipeline::WholeMessage("WARNING: cannot open\n  docs/a.txt  \r\n", "none"), "WARNING: cannot open; docs/a.txt");
  EXPECT_EQ(pipeline::WholeMessage(" \n\t\n", "none"), "none");
}

// A socket listening on a free port of the loopback address, and its URL.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      ADD_FAILURE() << "no listener";
    port_ = ntohs(a.sin_port);
  }
  ~LoopbackListener() { ::close(fd_); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  int fd() const { return fd_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Accepts connections and never answers, as a stalled authority does: the
// kernel completes the connections it never accepts.
using SilentServer = LoopbackListener;

TEST(Timestamp, AnAuthorityThatNeverAnswersEndsTheRunNamingIt) {
  ScratchDir dir;
  MakeCertificates(dir);
  fs::create_directories(dir.path() / "app");
  WriteFile(dir / "app/a.txt", "a");
  SilentServer silent;  // the kernel completes the connections it never accepts
  const std::string sign = " --sign-pkcs12 " + Quote(dir / "good.p12") + " --sign-password-file " +
                           Quote(dir / "pass.txt");
  Result r = Cli(dir, "-q --from-dir " + Quote(dir / "app") + sign + " --timestamp-url " + silent.Url() +
                          " --timestamp-url http://127.0.0.1:1/ --timestamp-timeout 2 --output " +
                          Quote(dir / "setup.exe"));
  EXPECT_EQ(r.code, 6) << r.err;
  EXPECT_NE(r.err.find(silent.Url() + ": no answer within 2 s"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("http://127.0.0.1:1/: "), std::string::npos) << r.err;
  EXPECT_LT(r.seconds, 30.0);
  EXPECT_FALSE(fs::exists(dir / "setup.exe"));
  EXPECT_EQ(Cli(dir, "-q --from-dir " + Quote(dir / "app") + sign + " --timestamp-timeout 0 --output x.exe").code, 1);
}

// Answers every request with one HTTP status, as a busy authority does.
class StatusServer {
 public:
  explicit StatusServer(const char* status)
      : response_(std::string("HTTP/1.0 ") + status + "\r\nContent-Length: 4\r\n\r\nbusy"), thread_([this] {
          for (;;) {
            int c = accept(listener_.fd(), nullptr, nullptr);
            if (c < 0) return;
            char buffer[4096];
            (void)!read(c, buffer, sizeof buffer);
            (void)!write(c, response_.data(), response_.size());
            ::close(c);
          }
        }) {}
  ~StatusServer() {
    shutdown(listener_.fd(), SHUT_RDWR);
    thread_.join();
  }
  std::string Url() const { return listener_.Url(); }

 private:
  LoopbackListener listener_;
  std::string response_;
  std::thread thread_;
};

// What each authority did, one line each; the tool's own words only with --verbose.
TEST(Timestamp, EachAuthorityIsOneLineSayingWhatItDid) {
  ScratchDir dir;
  MakeCertificates(dir);
  fs::create_directories(dir.path() / "app");
  WriteFile(dir / "app/a.txt", "a");
  StatusServer busy("503 Service Unavailable");
  const std::string args = "-q --from-dir " + Quote(dir / "app") + " --sign-pkcs12 " + Quote(dir / "good.p12") +
                           " --sign-password-file " + Quote(dir / "pass.txt") + " --timestamp-url " + busy.Url() +
                           " --timestamp-url http://127.0.0.1:1/ --timestamp-timeout 10 --output " +
                           Quote(dir / "setup.exe");
  Result r = Cli(dir, args);
  EXPECT_EQ(r.code, 6) << r.err;
  EXPECT_NE(r.err.find("\n  " + busy.Url() + ": answered with HTTP status 503 Service Unavailable\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("\n  http://127.0.0.1:1/: refused the connection\n"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
  EXPECT_EQ(r.err.find("-t"), std::string::npos) << r.err;  // osslsigncode's advice is for its own options
  Result verbose = Cli(dir, "--verbose " + args);
  EXPECT_NE(verbose.err.find("osslsigncode: "), std::string::npos) << verbose.err;
  Result chinese = Cli(dir, args, "LC_ALL=zh_CN.UTF-8");
  EXPECT_NE(chinese.err.find(busy.Url() + ": 服务器返回 HTTP 状态 503"), std::string::npos) << chinese.err;
  EXPECT_NE(chinese.err.find("服务器拒绝连接"), std::string::npos) << chinese.err;
  EXPECT_FALSE(fs::exists(dir / "setup.exe"));
}

// The CLI's errors follow the locale as its progress does; the system's
// errors are our own sentences in Chinese.
TEST(Words, ErrorsFollowTheLocaleSystemErrorsIncluded) {
  ScratchDir dir;
  const std::string args = "-q --archive " + Quote(dir / "gone.7z") + " --output " + Quote(dir / "no/setup.exe");
  Result english = Cli(dir, args);
  EXPECT_NE(english.err.find("gone.7z does not exist"), std::string::npos) << english.err;
  Result chinese = Cli(dir, args, "LC_ALL=zh_CN.UTF-8");
  EXPECT_NE(chinese.err.find("7z 压缩文件不存在：" + (dir / "gone.7z")), std::string::npos) << chinese.err;
  EXPECT_NE(chinese.err.find("自解压文件所在的文件夹不存在"), std::string::npos) << chinese.err;
  EXPECT_EQ(chinese.err.find("does not exist"), std::string::npos) << chinese.err;
  EXPECT_EQ(chinese.code, english.code);
  const struct {
    int err;
    const char* chinese;
  } cases[] = {{EACCES, "没有权限"}, {ENOSPC, "磁盘空间不足"}, {EROFS, "文件系统只读"}, {EFBIG, "文件太大"}, {4095, "系统错误 4095"}};
  for (const auto& c : cases) {
    EXPECT_EQ(SystemWords(Language::Chinese, c.err), c.chinese);
    // A copy first: glibc's text for an unknown code lives only until the next strerror call.
    const std::string system = std::strerror(c.err);
    EXPECT_EQ(SystemWords(Language::English, c.err), system);
  }
}

TEST(EmptyFolder, IsRefusedUnlessAllowed) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "empty");
  Result r = Cli(dir, "-q --from-dir " + Quote(dir / "empty") + " --output " + Quote(dir / "setup.exe"));
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("is empty (--allow-empty"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "setup.exe"));
  r = Cli(dir, "-q --allow-empty --from-dir " + Quote(dir / "empty") + " --output " + Quote(dir / "setup.exe"));
  EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
}  // namespace tarvelo
