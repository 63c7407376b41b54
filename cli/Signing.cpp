#include "cli/Signing.h"

#include "cli/Steps.h"
#include "platform/Process.h"

namespace tarvelo::cli {

std::vector<std::string> SignArguments(const SignRequest& r, const std::string& in, const std::string& out) {
  std::vector<std::string> args = {"osslsigncode", "sign", "-pkcs12", r.pkcs12, "-readpass", r.passwordFile,
                                   "-h",           "sha256"};
  if (!r.description.empty()) args.insert(args.end(), {"-n", r.description});
  if (!r.timestampUrl.empty()) args.insert(args.end(), {"-ts", r.timestampUrl});
  // A time-stamped signature carries the authority's time anyway.
  if (r.signingTime && r.timestampUrl.empty()) args.insert(args.end(), {"-time", std::to_string(*r.signingTime)});
  args.insert(args.end(), {"-in", in, "-out", out});
  return args;
}

void SignFile(const SignRequest& request, const std::string& in, const std::string& out) {
  platform::RunProgramOutcome run = platform::RunProgram(SignArguments(request, in, out));
  if (run.notFound)
    throw StepError(kExitToolMissing, "osslsigncode was not found on PATH (install the Debian package osslsigncode)");
  if (!run.started) throw StepError(kExitSignFailed, "cannot sign: " + run.problem);
  if (!run.Succeeded()) {
    std::string status = run.signal ? "was ended by signal " + std::to_string(run.signal)
                                    : "ended with status " + std::to_string(run.exitCode);
    throw StepError(kExitSignFailed, "osslsigncode could not sign the installer (" + status +
                                         "): " + FirstLine(run.errors, FirstLine(run.output, "no message")));
  }
}

}  // namespace tarvelo::cli
