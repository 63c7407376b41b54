#pragma once
// Authenticode signing of the finished installer with Debian's osslsigncode.
#include <optional>
#include <string>
#include <vector>

#include "output/Sentences.h"

namespace tarvelo::pipeline {

inline constexpr int kDefaultTimestampTimeout = 60;  // seconds per authority

struct SignRequest {
  std::string pkcs12;        // certificate and key
  std::string passwordFile;  // read by osslsigncode itself: the password is on no command line
  std::vector<std::string> timestampUrls;  // RFC 3161 authorities, tried in order; empty: none
  int timestampTimeout = kDefaultTimestampTimeout;  // seconds each attempt may take
  std::string description;   // shown by Windows as the signed program's name; may be empty
  std::optional<long long> signingTime;  // Unix time to sign at, for reproducible signatures
  bool allowTestCertificate = false;     // an expired or wrong-purpose certificate signs anyway
  bool verbose = false;                  // a failure carries osslsigncode's own output too
};

// osslsigncode's arguments for signing `in` into the new file `out`, with
// the time stamp of `timestampUrl` when it is not empty.
std::vector<std::string> SignArguments(const SignRequest& request, const std::string& in, const std::string& out,
                                       const std::string& timestampUrl = "");

// What an authority did, from osslsigncode's messages about it, in one
// clause: an HTTP status, a refused connection, an unknown host...
std::string TimestampFailure(const std::string& toolErrors, Language language);

// Signs, trying each authority in turn until one answers within the
// timeout. Throws StepError: kExitToolMissing without osslsigncode,
// kExitSignFailed when it fails (one line per authority tried, saying what
// it did).
void SignFile(const SignRequest& request, const std::string& in, const std::string& out, Language language);

}  // namespace tarvelo::pipeline
