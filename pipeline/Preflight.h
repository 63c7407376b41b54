#pragma once
// Everything the inputs can tell before anything is packed or written, all
// of it in one pass: the settings as the module will read them, the archive
// or the folder (links, FIFOs, names the module refuses), the icon read as
// the icon step reads it, the version fields, the certificate with its
// password, purpose and validity, the helper programs, the output's folder,
// and the output against every input by identity.
#include <optional>
#include <string>
#include <vector>

#include "pipeline/FromDir.h"
#include "pipeline/Request.h"

namespace tarvelo::pipeline {

// A signing certificate as openssl reads it from the PKCS#12 file.
struct CertificateFacts {
  long long notBefore = 0, notAfter = 0;  // Unix time
  bool codeSigning = false;               // its extended key usage names code signing
  std::string subject;
};

// What the pre-flight found, and what the pipeline takes from it.
struct PreflightResult {
  Problems problems;
  std::vector<std::string> warnings;      // a test certificate allowed explicitly
  std::optional<pipeline::ScannedFolder> scanned;  // the folder, opened and scanned, for the packing
  std::optional<long long> signingTime;   // the time the signature records, when fixed
};

PreflightResult Preflight(const BuildRequest& request);

// At most this many paths of a folder are listed; a count stands for the rest.
inline constexpr std::size_t kMaxListedPaths = 50;

// The size of the regular file at `path`, 0 for anything else.
unsigned long long FileBytes(const std::string& path);

// Opens the PKCS#12 file with the password in `passwordFile` (through
// openssl, which reads the file itself) and reads its certificate. False
// with `why` (one line in `language`) when the password is wrong or the file
// holds no certificate.
bool ReadCertificate(const std::string& pkcs12, const std::string& passwordFile, Language language,
                     CertificateFacts& facts, std::string& why);

// Why a certificate cannot sign now (Unix time `now`): not yet valid,
// expired, or without the code-signing purpose; empty when it can.
std::string CertificateRefusal(const CertificateFacts& facts, long long now, Language language);

// The time a signature records with SOURCE_DATE_EPOCH `epoch`: the epoch
// moved into the certificate's validity, so the signature repeats for a
// given certificate.
long long SigningTime(const CertificateFacts& facts, long long epoch);

// "2026-12-16 19:12:38Z" (openssl's ISO 8601 form) as Unix time.
std::optional<long long> ParseIsoTime(const std::string& text);

}  // namespace tarvelo::pipeline
