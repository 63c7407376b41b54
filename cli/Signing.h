#pragma once
// Authenticode signing of the finished installer with Debian's osslsigncode.
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::cli {

struct SignRequest {
  std::string pkcs12;        // certificate and key
  std::string passwordFile;  // read by osslsigncode itself: the password is on no command line
  std::string timestampUrl;  // RFC 3161 time-stamp authority; empty: none
  std::string description;   // shown by Windows as the signed program's name; may be empty
  std::optional<long long> signingTime;  // Unix time to sign at, for reproducible signatures
};

// osslsigncode's arguments for signing `in` into the new file `out`.
std::vector<std::string> SignArguments(const SignRequest& request, const std::string& in, const std::string& out);

// Throws StepError: kExitToolMissing without osslsigncode, kExitSignFailed when it fails.
void SignFile(const SignRequest& request, const std::string& in, const std::string& out);

}  // namespace tarvelo::cli
