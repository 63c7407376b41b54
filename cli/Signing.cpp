#include "cli/Signing.h"

#include <unistd.h>

#include "cli/Steps.h"
#include "cli/Words.h"
#include "platform/Process.h"

namespace tarvelo::cli {

std::vector<std::string> SignArguments(const SignRequest& r, const std::string& in, const std::string& out,
                                       const std::string& timestampUrl) {
  std::vector<std::string> args = {"osslsigncode", "sign", "-pkcs12", r.pkcs12, "-readpass", r.passwordFile,
                                   "-h",           "sha256"};
  if (!r.description.empty()) args.insert(args.end(), {"-n", r.description});
  if (!timestampUrl.empty()) args.insert(args.end(), {"-ts", timestampUrl});
  // A time-stamped signature carries the authority's time anyway.
  if (r.signingTime && timestampUrl.empty()) args.insert(args.end(), {"-time", std::to_string(*r.signingTime)});
  args.insert(args.end(), {"-in", in, "-out", out});
  return args;
}

void SignFile(const SignRequest& request, const std::string& in, const std::string& out) {
  std::vector<std::string> urls = request.timestampUrls;
  if (urls.empty()) urls.push_back("");
  std::string failures;
  for (const std::string& url : urls) {
    platform::RunProgramOptions options;
    if (!url.empty()) options.timeoutSeconds = request.timestampTimeout;
    platform::RunProgramOutcome run = platform::RunProgram(SignArguments(request, in, out, url), options);
    if (run.notFound)
      throw StepError(kExitToolMissing, "osslsigncode was not found on PATH (install the Debian package osslsigncode)");
    if (run.Succeeded()) return;
    unlink(out.c_str());  // what a killed run left
    std::string why;
    if (run.timedOut)
      why = "no answer within " + std::to_string(request.timestampTimeout) + " s";
    else if (!run.started)
      why = run.problem;
    else
      why = (run.signal ? "ended by signal " + std::to_string(run.signal)
                        : "ended with status " + std::to_string(run.exitCode)) +
            ": " + WholeMessage(run.errors, WholeMessage(run.output, "no message"));
    if (url.empty()) throw StepError(kExitSignFailed, "osslsigncode could not sign the installer (" + why + ")");
    if (!failures.empty()) failures += "; ";
    failures += url + ": " + why;
  }
  throw StepError(kExitSignFailed, "the installer could not be signed with a time stamp: " + failures);
}

}  // namespace tarvelo::cli
