#include "cli/Preflight.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "cli/NameCheck.h"
#include "cli/Steps.h"
#include "cli/Words.h"
#include "output/InstallerCheck.h"
#include "platform/Platform.h"
#include "platform/Process.h"
#include "rsrc/ResourceEditor.h"

namespace tarvelo::cli {
namespace {

// A private file for a check (openssl's output, a stub archive), gone when this ends.
class TempFile {
 public:
  TempFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && dir[0] == '/' ? dir : "/tmp") + "/tarvelo-check-XXXXXX";
    int fd = mkstemp(path_.data());
    if (fd < 0) {
      path_.clear();
      return;
    }
    ::close(fd);
  }
  ~TempFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string Field(const std::string& text, const std::string& key) {
  std::size_t at = text.find(key);
  if (at == std::string::npos) return {};
  at += key.size();
  std::size_t end = text.find('\n', at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string Utc(long long t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%SZ", &tm);
  return buf;
}

}  // namespace

unsigned long long FileBytes(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<unsigned long long>(st.st_size) : 0;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    std::size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

void CheckOutputFolder(const std::string& output, Problems& problems) {
  const std::string dir = platform::FolderOf(output);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0)
    problems.Add(2, "the output folder " + dir + " does not exist (" + std::strerror(errno) + ")");
  else if (!S_ISDIR(st.st_mode))
    problems.Add(2, "the output folder " + dir + " is not a folder");
}

std::optional<long long> ParseIsoTime(const std::string& text) {
  std::tm tm{};
  char zone = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &zone) != 7 ||
      zone != 'Z')
    return std::nullopt;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return static_cast<long long>(timegm(&tm));
}

bool ReadCertificate(const std::string& pkcs12, const std::string& passwordFile, CertificateFacts& facts,
                     std::string& why) {
  if (FindProgram("openssl").empty()) {
    why = "openssl was not found on PATH to check the certificate (install the Debian package openssl)";
    return false;
  }
  TempFile pem;
  if (pem.path().empty()) {
    why = std::string("cannot make a temporary file to check the certificate: ") + std::strerror(errno);
    return false;
  }
  // osslsigncode also reads the older PKCS#12 ciphers that OpenSSL 3 keeps in its legacy provider.
  platform::RunProgramOutcome open;
  for (bool legacy : {false, true}) {
    std::vector<std::string> args = {"openssl", "pkcs12", "-in", pkcs12, "-passin", "file:" + passwordFile,
                                     "-nokeys", "-clcerts", "-out", pem.path()};
    if (legacy) args.push_back("-legacy");
    open = platform::RunProgram(args);
    if (open.Succeeded() || open.errors.find("invalid password") != std::string::npos) break;
  }
  if (!open.Succeeded()) {
    if (open.errors.find("invalid password") != std::string::npos)
      why = "the password in " + passwordFile + " does not open " + pkcs12;
    else
      why = "openssl cannot read " + pkcs12 + " as PKCS#12: " + WholeMessage(open.errors, open.problem);
    return false;
  }
  platform::RunProgramOutcome x509 = platform::RunProgram(
      {"openssl", "x509", "-in", pem.path(), "-noout", "-subject", "-startdate", "-enddate", "-dateopt", "iso_8601",
       "-ext", "extendedKeyUsage"});
  auto notBefore = ParseIsoTime(Field(x509.output, "notBefore="));
  auto notAfter = ParseIsoTime(Field(x509.output, "notAfter="));
  if (!x509.Succeeded() || !notBefore || !notAfter) {
    why = pkcs12 + " holds no certificate that openssl can read: " + WholeMessage(x509.errors, "no certificate");
    return false;
  }
  facts.notBefore = *notBefore;
  facts.notAfter = *notAfter;
  facts.subject = Field(x509.output, "subject=");
  // The usages follow their heading, comma-separated on one indented line.
  std::size_t eku = x509.output.find("Extended Key Usage");
  facts.codeSigning = eku != std::string::npos && x509.output.find("Code Signing", eku) != std::string::npos;
  return true;
}

std::string CertificateRefusal(const CertificateFacts& facts, long long when) {
  if (when < facts.notBefore)
    return "is not valid before " + Utc(facts.notBefore) + " (signing at " + Utc(when) + ")";
  if (when > facts.notAfter) return "expired " + Utc(facts.notAfter) + " (signing at " + Utc(when) + ")";
  if (!facts.codeSigning) return "is not for code signing (its extended key usage does not name it)";
  return {};
}

namespace {

void CheckFolder(const PreflightRequest& r, std::optional<ScannedFolder>& scanned, Problems& problems) {
  if (FindProgram("7zz").empty())
    problems.Add(kExitToolMissing, "7zz was not found on PATH (install the Debian package 7zip)");
  try {
    scanned.emplace(ScanForPacking(r.folder));
  } catch (const StepError& e) {
    problems.Add(e.exitCode(), e.what());
    return;
  }
  const FolderScan& scan = scanned->scan;
  std::vector<std::pair<std::string, std::string>> listed;  // path, why
  for (const ScanProblem& p : scan.problems)
    listed.emplace_back(p.path.empty() ? std::string(".") : PrintablePath(p.path), DescribeReason(p));
  // The module's rules need names that are whole UTF-8 without '\': the scan refused the others already.
  if (scan.problems.empty())
    for (const NameProblem& p : CheckNames(scan)) listed.emplace_back(PrintablePath(p.path), p.why);
  if (!listed.empty()) {
    std::string message = "the folder " + r.folder + " holds what cannot be packed, nothing was written:";
    for (std::size_t i = 0; i < listed.size() && i < kMaxListedPaths; ++i)
      message += "\n  " + listed[i].first + ": " + listed[i].second;
    if (listed.size() > kMaxListedPaths)
      message += "\n  ... and " + std::to_string(listed.size() - kMaxListedPaths) + " more (" +
                 std::to_string(listed.size()) + " in all)";
    problems.Add(kExitFailed, message);
  } else if (scan.entries.empty() && !r.allowEmpty) {
    problems.Add(kExitFailed, "the folder " + r.folder + " is empty (--allow-empty makes an installer of it anyway)");
  }
}

// The settings as the module will read them, before the folder's archive
// exists: behind the smallest archive there is, an empty one.
void CheckBlock(const InstallerSettings& settings, Problems& problems) {
  static const unsigned char kEmpty7z[32] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4, 0x8D, 0x9B, 0xD5, 0x0F};
  TempFile stub;
  int fd = stub.path().empty() ? -1 : ::open(stub.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool written = fd >= 0 && ::write(fd, kEmpty7z, sizeof kEmpty7z) == static_cast<ssize_t>(sizeof kEmpty7z);
  if (fd >= 0) ::close(fd);
  if (!written) return;  // the real archive is checked after the packing anyway
  InstallerSettings probe = settings;
  probe.ArchiveFile = stub.path();
  try {
    if (auto problem = CheckInstaller(probe)) problems.Add(kExitFailed, problem->message);
  } catch (const std::exception& e) {
    problems.Add(kExitFailed, e.what());
  }
}

void CheckVersion(const PreflightRequest& r, Problems& problems) {
  if (!r.version.Any()) return;
  try {
    rsrc::BuildVersionInfo(MakeVersionInfo(r.version, r.epoch.value_or(0)));
  } catch (const std::exception& e) {
    std::size_t units = 0;
    for (const VersionField& f : kVersionFields) units += (r.version.*f.member).size();
    problems.Add(kExitVersionFailed, std::string("cannot make the version information: ") + e.what() +
                                         " (the whole resource holds at most 65,535 bytes: about 32,000 UTF-16 "
                                         "characters of texts in all; these have " +
                                         std::to_string(units) + " bytes of UTF-8)");
  }
}

void CheckSigning(const PreflightRequest& r, Problems& problems) {
  const SignRequest& sign = *r.sign;
  if (FindProgram("osslsigncode").empty())
    problems.Add(kExitToolMissing, "osslsigncode was not found on PATH (install the Debian package osslsigncode)");
  if (FindProgram("openssl").empty()) {
    problems.Add(kExitToolMissing, "openssl was not found on PATH to check the certificate (install the Debian "
                                   "package openssl)");
    return;
  }
  CertificateFacts facts;
  std::string why;
  if (!ReadCertificate(sign.pkcs12, sign.passwordFile, facts, why)) {
    problems.Add(kExitSignFailed, "cannot sign: " + why);
    return;
  }
  const long long when = r.epoch.value_or(static_cast<long long>(std::time(nullptr)));
  std::string refusal = CertificateRefusal(facts, when);
  if (refusal.empty()) return;
  const std::string text = "the certificate " + facts.subject + " in " + sign.pkcs12 + " " + refusal;
  if (sign.allowTestCertificate)
    std::fprintf(stderr, "tarvelo-cli: warning: %s; signing anyway (--allow-test-certificate)\n", text.c_str());
  else
    problems.Add(kExitSignFailed, text + "; every verifier would reject the signature (--allow-test-certificate "
                                         "signs with it anyway, for tests)");
}

}  // namespace

Problems Preflight(const PreflightRequest& r, std::optional<ScannedFolder>& scanned) {
  Problems problems;
  CheckOutputFolder(r.output, problems);
  if (!r.folder.empty()) CheckFolder(r, scanned, problems);
  if (!r.folder.empty() && r.settings) CheckBlock(*r.settings, problems);
  CheckVersion(r, problems);
  if (r.sign) CheckSigning(r, problems);
  return problems;
}

}  // namespace tarvelo::cli
