#pragma once
// What can be known from the inputs before anything is packed or written:
// the helper programs, the output's folder, the version resource, the
// signing certificate and its password. Every problem is collected, so one
// run reports them all.
#include <optional>
#include <string>
#include <vector>

#include "cli/FromDir.h"
#include "cli/Signing.h"
#include "cli/VersionInfo.h"
#include "config/InstallerSettings.h"

namespace tarvelo::cli {

struct Problem {
  int exitCode;
  std::string message;  // one line
};

class Problems {
 public:
  void Add(int exitCode, const std::string& message) { list_.push_back({exitCode, message}); }
  bool Empty() const { return list_.empty(); }
  const std::vector<Problem>& List() const { return list_; }
  // The run ends with the first problem's code.
  int ExitCode() const { return list_.empty() ? 0 : list_.front().exitCode; }

 private:
  std::vector<Problem> list_;
};

// The size of the regular file at `path`, 0 for anything else.
unsigned long long FileBytes(const std::string& path);

// The full path of a program on PATH (absolute folders only), or empty.
std::string FindProgram(const std::string& name);

// The folder `output` would be written into must exist and be a folder.
void CheckOutputFolder(const std::string& output, Problems& problems);

// A signing certificate as openssl reads it from the PKCS#12 file.
struct CertificateFacts {
  long long notBefore = 0, notAfter = 0;  // Unix time
  bool codeSigning = false;               // its extended key usage names code signing
  std::string subject;
};

// Opens the PKCS#12 file with the password in `passwordFile` (through
// openssl, which reads the file itself) and reads its certificate. False
// with `why` (one line) when openssl is missing, the password is wrong or
// the file holds no certificate.
bool ReadCertificate(const std::string& pkcs12, const std::string& passwordFile, CertificateFacts& facts,
                     std::string& why);

// Why a certificate cannot sign at `when` (Unix time): not yet valid,
// expired, or without the code-signing purpose; empty when it can.
std::string CertificateRefusal(const CertificateFacts& facts, long long when);

// "2026-12-16 19:12:38Z" (openssl's ISO 8601 form) as Unix time.
std::optional<long long> ParseIsoTime(const std::string& text);

// At most this many paths are listed; a count stands for the rest.
inline constexpr std::size_t kMaxListedPaths = 50;

struct PreflightRequest {
  std::string output;              // the installer's path
  std::string folder;              // --from-dir, or empty
  bool allowEmpty = false;
  VersionFields version;           // none set: no version step
  std::optional<long long> epoch;  // SOURCE_DATE_EPOCH
  std::optional<SignRequest> sign;
  const InstallerSettings* settings = nullptr;  // for a folder: its block is checked before the packing
};

// Every check of the request in one pass: the output's folder; for a folder
// its existence, 7zz on PATH, the scan (what cannot be packed) and the
// module's name rules, and that it is not empty; the version resource's
// numbers and size; for a folder the block (read back by the module's own
// reader, behind an empty archive); osslsigncode on PATH, the password opening the PKCS#12
// file, and the certificate valid at `epoch` (or now) and for code signing.
// The folder, opened and scanned, is left in `scanned` for the packing.
Problems Preflight(const PreflightRequest& request, std::optional<ScannedFolder>& scanned);

}  // namespace tarvelo::cli
