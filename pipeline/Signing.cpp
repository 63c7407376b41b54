#include "pipeline/Signing.h"

#include <unistd.h>

#include <regex>

#include "pipeline/Steps.h"
#include "pipeline/HelperMessage.h"
#include "platform/Process.h"

namespace tarvelo::pipeline {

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

std::string TimestampFailure(const std::string& errors, Language lang) {
  // OpenSSL's HTTP client: "...:received error:...:code=503, reason=Service Unavailable"
  static const std::regex kStatus("code=([0-9]{3})(, reason=([^\\n:]*))?");
  std::smatch m;
  if (std::regex_search(errors, m, kStatus)) {
    std::string status = m[1].str() + (m[3].matched && !m[3].str().empty() ? " " + m[3].str() : "");
    return Say(lang, "answered with HTTP status %1", "服务器返回 HTTP 状态 %1", {status});
  }
  struct Known {
    const char* text;  // in OpenSSL's messages
    const char *english, *chinese;
  };
  static const Known kKnown[] = {
      {"Connection refused", "refused the connection", "服务器拒绝连接"},
      {"Name or service not known", "no such host name", "找不到这个主机名"},
      {"Temporary failure in name resolution", "the host name could not be looked up", "暂时无法解析主机名"},
      {"Network is unreachable", "the network is unreachable", "网络不可达"},
      {"No route to host", "no route to the host", "没有到达主机的路由"},
      {"Connection timed out", "the connection timed out", "连接超时"},
      {"Connection reset", "closed the connection", "服务器断开了连接"},
      {"unexpected eof", "closed the connection", "服务器断开了连接"},
  };
  for (const Known& k : kKnown)
    if (errors.find(k.text) != std::string::npos) return Say(lang, k.english, k.chinese);
  if (errors.find("HTTP failure") != std::string::npos)
    return Say(lang, "gave no time stamp", "没有返回时间戳");
  return Say(lang, "answered, but not with a time stamp osslsigncode accepts", "有应答，但不是 osslsigncode 接受的时间戳");
}

void SignFile(const SignRequest& request, const std::string& in, const std::string& out, Language lang) {
  std::vector<std::string> urls = request.timestampUrls;
  if (urls.empty()) urls.push_back("");
  std::string failures;
  for (const std::string& url : urls) {
    platform::RunProgramOptions options;
    if (!url.empty()) options.timeoutSeconds = request.timestampTimeout;
    platform::RunProgramOutcome run = platform::RunProgram(SignArguments(request, in, out, url), options);
    if (run.notFound)
      throw pipeline::StepError(pipeline::kExitToolMissing,
                           Say(lang, "osslsigncode was not found on PATH (install the Debian package osslsigncode)",
                               "在 PATH 中找不到 osslsigncode（请安装 Debian 软件包 osslsigncode）"));
    if (run.Succeeded()) return;
    unlink(out.c_str());  // what a killed run left
    const std::string raw = pipeline::WholeMessage(run.errors, pipeline::WholeMessage(run.output, ""));
    std::string why;
    if (run.timedOut)
      why = Say(lang, "no answer within %1 s", "%1 秒内没有应答", {std::to_string(request.timestampTimeout)});
    else if (!run.started)
      why = Say(lang, "osslsigncode could not be started: %1", "无法启动 osslsigncode：%1", {run.problem});
    else if (url.empty())
      why = run.signal ? Say(lang, "ended by signal %1", "被信号 %1 终止", {std::to_string(run.signal)})
                       : Say(lang, "ended with status %1", "以状态 %1 结束", {std::to_string(run.exitCode)});
    else
      why = TimestampFailure(run.errors + "\n" + run.output, lang);
    if (request.verbose && !raw.empty()) why += "\n    osslsigncode: " + raw;
    if (url.empty())
      throw pipeline::StepError(pipeline::kExitSignFailed, Say(lang, "osslsigncode could not sign the installer: %1%2",
                                                     "osslsigncode 无法给安装程序签名：%1%2",
                                                     {why, request.verbose ? "" : Say(lang, " (--verbose shows its output)", "（--verbose 显示它的输出）")}));
    // One authority on the same line, several each on a line of its own.
    failures += (urls.size() == 1 ? " " : "\n  ") + url + ": " + why;
  }
  throw pipeline::StepError(pipeline::kExitSignFailed,
                       Say(lang, "no time-stamp authority gave a time stamp, nothing was written:",
                           "没有时间戳服务器给出时间戳，未写入任何文件：") +
                           failures);
}

}  // namespace tarvelo::pipeline
