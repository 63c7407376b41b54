#include "pipeline/Preflight.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string_view>

#include "pipeline/NameCheck.h"
#include "pipeline/VersionInfo.h"
#include "pipeline/HelperMessage.h"
#include "output/IconStep.h"
#include "output/InstallerCheck.h"
#include "SfxCore.h"
#include "output/LanguageStep.h"
#include "platform/File.h"
#include "platform/Folder.h"
#include "platform/Platform.h"
#include "platform/Process.h"
#include "rsrc/ResourceEditor.h"

namespace tarvelo::pipeline {

std::string BuildRequest::Shown(const std::string& path) const {
  if (path.empty()) return "\"\"";
  try {
    return pathPage.ToUtf8(path);
  } catch (const std::exception&) {
    return pipeline::PrintablePath(path);
  }
}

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

// The smallest archive there is: the signature, version 0.4, and a start
// header that points to no header, under its CRC.
std::string EmptyArchive() {
  std::string bytes(32, '\0');
  std::memcpy(bytes.data(), sfxcore::kSevenZipSignature, sizeof sfxcore::kSevenZipSignature);
  bytes[7] = 4;
  std::uint32_t crc = sfxcore::Crc32(0, bytes.data() + 12, 20);
  for (int i = 0; i < 4; ++i, crc >>= 8) bytes[8 + i] = static_cast<char>(crc & 0xFF);
  return bytes;
}

std::string ValueAfter(const std::string& text, const std::string& key) {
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

std::string FromAnsi(const std::string& text) {
  try {
    return AnsiCodePage().ToUtf8(text);
  } catch (const std::exception&) {
    return text;
  }
}

// One pass over the request, adding to `result`.
class Checks {
 public:
  Checks(const BuildRequest& r, PreflightResult& result) : r_(r), out_(result), lang_(r.language) {}

  void Run() {
    for (const Problem& p : r_.found.List()) out_.problems.Add(p);
    Source();
    Output();
    Languages();
    Icon();
    Editor();
    Version();
    if (r_.sign) Signing();
    Identity();
  }

 private:
  std::string Say(const char* en, const char* zh, std::initializer_list<std::string> args = {}) const {
    return tarvelo::Say(lang_, en, zh, args);
  }
  void Add(int code, pipeline::Field field, std::string message, std::string setting = {}) {
    out_.problems.Add(code, field, std::move(message), std::move(setting));
  }
  std::string Shown(const std::string& path) const { return r_.Shown(path); }
  bool SettingsUnread() const {
    for (const Problem& p : r_.found.List())
      if (p.field == pipeline::Field::Settings) return true;
    return false;
  }

  // An input file the request names: a readable regular file. False (the
  // problem added, a missing one with `missingCode`) when it is not.
  bool Readable(const std::string& path, pipeline::Field field, const char* en, const char* zh,
                int missingCode = kExitFailed) {
    platform::FileProblem why;
    if (platform::InputFile::TryOpen(path, why)) return true;
    const std::string what = Say(en, zh);
    if (why.kind == platform::FileProblem::Kind::NotRegular)
      Add(kExitFailed, field,
          Say("%2 is %3, not a regular file", "%1不是普通文件：%2（是%3）",
              {what, Shown(path), FileTypeWords(lang_, why.type)}));
    else if (why.err == ENOENT || why.err == ENOTDIR)
      Add(missingCode, field, Say("the %1 %2 does not exist", "%1不存在：%2", {what, Shown(path)}));
    else
      Add(kExitFailed, field,
          Say("cannot read the %1 %2: %3", "无法读取%1：%2（%3）", {what, Shown(path), SystemWords(lang_, why.err)}));
    return false;
  }

  void Source() {
    const InstallerSettings& s = r_.settings;
    if (s.ArchiveFile.empty() && !r_.Packs()) {
      // A settings file that could not be read may well have named it.
      if (!SettingsUnread())
        Add(kExitUsage, pipeline::Field::Archive,
            Say("no archive given (ArchiveFile, --archive, FromDir or --from-dir)", "请先选择 7z 压缩文件。"));
      CheckBlockAlone();
      return;
    }
    if (r_.Packs()) {
      Folder();
      CheckBlockAlone();
      return;
    }
    if (!Readable(s.ArchiveFile, pipeline::Field::Archive, "archive", "7z 压缩文件")) {
      CheckBlockAlone();
      return;
    }
    Installer(s);
  }

  // The module's own reader on the block and the archive.
  void Installer(const InstallerSettings& s) {
    std::optional<InstallerProblem> p;
    try {
      p = CheckInstaller(s, AnsiCodePage(), kSettingsFields, lang_);
    } catch (const std::exception& e) {
      Add(kExitFailed, pipeline::Field::Archive,
          Say("cannot check the installer: %1", "无法检查自解压文件：%1", {e.what()}));
      return;
    }
    if (!p) return;
    using IK = InstallerProblem::Kind;
    const bool setting = p->kind == IK::BlockTooLarge || p->kind == IK::ValueMisread;
    Add(kExitFailed, setting ? pipeline::Field::Settings : pipeline::Field::Archive, FromAnsi(p->message),
        setting ? p->subject : std::string());
  }

  // The settings as the module will read them, when there is no archive to
  // read them with: behind the smallest archive there is, an empty one.
  void CheckBlockAlone() {
    TempFile stub;
    if (stub.path().empty()) return;  // the real archive is checked after the packing anyway
    try {
      platform::OutputFile out = platform::OutputFile::Create(stub.path());
      out.Write(EmptyArchive());
      out.Close();
    } catch (const platform::FileError&) {
      return;
    }
    InstallerSettings probe = r_.settings;
    probe.ArchiveFile = stub.path();
    Installer(probe);
  }

  void Folder() {
    const std::string& dir = r_.pipeline.FromDir;
    if (platform::FindProgram("7zz").empty())
      Add(kExitToolMissing, pipeline::Field::Tools,
          Say("7zz was not found on PATH (install the Debian package 7zip)",
              "在 PATH 中找不到 7zz（请安装 Debian 软件包 7zip）"));
    // The folder the user named is taken as it is, a link to it included.
    pipeline::ScannedFolder scanned;
    scanned.fd = platform::OpenFolder(dir);
    if (scanned.fd < 0) {
      const int err = errno;
      if (err == ENOENT || err == ENOTDIR)
        Add(kExitFailed, pipeline::Field::Folder,
            Say("the folder %1 does not exist or is not a folder", "要打包的文件夹不存在或不是文件夹：%1", {Shown(dir)}));
      else
        Add(kExitFailed, pipeline::Field::Folder,
            Say("cannot read the folder %1: %2", "无法读取要打包的文件夹：%1（%2）", {Shown(dir), SystemWords(lang_, err)}));
      return;
    }
    scanned.scan = pipeline::ScanFolder(scanned.fd);
    const pipeline::FolderScan& scan = scanned.scan;
    std::vector<std::pair<std::string, std::string>> listed;  // path, why
    std::set<std::string> refused;
    for (const pipeline::ScanProblem& p : scan.problems) {
      listed.emplace_back(p.path.empty() ? std::string(".") : pipeline::PrintablePath(p.path), ScanWords(p));
      refused.insert(p.path);
    }
    // The module's rules need names that are whole UTF-8 without '\': those
    // the scan refused are left out, every other name is judged now.
    pipeline::FolderScan named;
    for (const pipeline::ScanEntry& e : scan.entries)
      if (!refused.count(e.path) && pipeline::IsValidUtf8(e.path) && e.path.find('\\') == std::string::npos)
        named.entries.push_back(e);
    for (const pipeline::NameProblem& p : pipeline::CheckNames(named, lang_)) listed.emplace_back(pipeline::PrintablePath(p.path), p.why);
    if (!listed.empty()) {
      std::string message = Say("the folder %1 holds what cannot be packed, nothing was written:",
                                    "文件夹 %1 中有无法打包的内容，未写入任何文件：", {Shown(dir)});
      for (std::size_t i = 0; i < listed.size() && i < kMaxListedPaths; ++i)
        message += "\n  " + listed[i].first + ": " + listed[i].second;
      if (listed.size() > kMaxListedPaths)
        message += "\n  " + Say("... and %1 more (%2 in all)", "……另有 %1 项（共 %2 项）",
                                {std::to_string(listed.size() - kMaxListedPaths), std::to_string(listed.size())});
      Add(kExitFailed, pipeline::Field::Folder, message);
    } else if (scan.entries.empty() && !r_.allowEmpty) {
      Add(kExitFailed, pipeline::Field::Folder,
          Say("the folder %1 is empty (--allow-empty makes an installer of it anyway)",
              "文件夹 %1 是空的（--allow-empty 可以照样制作安装程序）", {Shown(dir)}));
    }
    out_.scanned.emplace(std::move(scanned));
  }

  std::string ScanWords(const pipeline::ScanProblem& p) const {
    if (lang_ == Language::English) return pipeline::DescribeReason(p);
    switch (p.reason) {
      case pipeline::ScanReason::LinkOutside: return "指向文件夹以外的符号链接";
      case pipeline::ScanReason::LinkLoop: return "形成循环的符号链接";
      case pipeline::ScanReason::LinkBroken: return "指向不存在位置的符号链接";
      case pipeline::ScanReason::Fifo: return "命名管道 (FIFO)，不是普通文件";
      case pipeline::ScanReason::Device: return "设备，不是普通文件";
      case pipeline::ScanReason::Socket: return "套接字，不是普通文件";
      case pipeline::ScanReason::Unreadable: return "无法读取：" + SystemWords(lang_, p.error);
      case pipeline::ScanReason::Backslash: return "名称中有“\\”，Windows 把它当作文件夹分隔符";
      case pipeline::ScanReason::ControlCharacter: return "名称中有控制字符";
      case pipeline::ScanReason::NotUtf8: return "名称不是有效的 UTF-8";
      case pipeline::ScanReason::FolderTwice:
        return "又一条通往文件夹 " + (p.other.empty() ? std::string(".") : pipeline::PrintablePath(p.other)) +
               " 的路径，这个文件夹只按它自己的名称打包一次";
    }
    return "无法打包";
  }

  // The window's field or --languages: a tag no language has.
  void Languages() {
    try {
      ParseLanguages(r_.settings.Languages);
    } catch (const LanguagesError& e) {
      Add(kExitUsage, pipeline::Field::Settings, Say("%1", "安装程序的界面语言有错：%1", {e.what()}), "Languages");
    }
  }

  void Output() {
    const std::string& out = r_.settings.SfxFile;
    if (out.empty()) {
      if (!SettingsUnread())
        Add(kExitUsage, pipeline::Field::Output,
            Say("no installer path given (SfxFile or --output)", "请先填写自解压文件的路径。"));
      return;
    }
    const std::string folder = platform::FolderOf(out);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      Add(kExitFailed, pipeline::Field::Output,
          Say("the output folder %1 does not exist", "自解压文件所在的文件夹不存在：%1", {Shown(folder)}));
      return;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
      const int err = errno;
      Add(kExitFailed, pipeline::Field::Output,
          Say("cannot write into the output folder %1: %2", "无法在这个文件夹中写入自解压文件：%1（%2）",
              {Shown(folder), SystemWords(lang_, err)}));
      return;
    }
    if (out.back() == '/' || (stat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) ||
        (lstat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))) {
      Add(kExitFailed, pipeline::Field::Output,
          Say("the installer's path %1 is not a regular file", "自解压文件的路径不是普通文件：%1", {Shown(out)}));
      return;
    }
    if (r_.Packs() && LiesInside(out, r_.pipeline.FromDir))
      Add(kExitUsage, pipeline::Field::Output,
          Say("the installer %1 would lie inside the folder %2 it packs", "自解压文件 %1 不能放在要打包的文件夹 %2 里面",
              {Shown(out), Shown(r_.pipeline.FromDir)}));
  }

  // True when `path` (an output file) would lie inside `folder`: 7zz would
  // pack our own temporary files and the previous installer.
  static bool LiesInside(const std::string& path, const std::string& folder) {
    const std::string p = platform::RealPath(platform::FolderOf(path)), f = platform::RealPath(folder);
    if (p.empty() || f.empty()) return false;
    return p == f || f == "/" || p.rfind(f + "/", 0) == 0;
  }

  // Read as the icon step reads it: the whole file as an icon directory and
  // the images it lists.
  void Icon() {
    const std::string& path = r_.settings.IconFileName;
    if (path.empty()) return;
    platform::FileProblem why;
    std::optional<platform::InputFile> in = platform::InputFile::TryOpen(path, why);
    if (!in) {
      if (why.kind == platform::FileProblem::Kind::NotRegular)
        Add(kExitFailed, pipeline::Field::Icon,
            Say("%1 is %2, not a regular file", "这个文件不是图标文件 (.ico)：%1（是%2）",
                {Shown(path), FileTypeWords(lang_, why.type)}));
      else
        Readable(path, pipeline::Field::Icon, "icon file", "图标文件", kExitUsage);
      return;
    }
    constexpr std::size_t kMaxIcon = 64u << 20;  // the icon step's own limit
    std::string bytes;
    try {
      bytes = in->ReadAll(kMaxIcon);
    } catch (const platform::FileError& e) {
      const platform::FileProblem& p = e.problem();
      Add(kExitFailed, pipeline::Field::Icon,
          p.kind == platform::FileProblem::Kind::TooLarge
              ? Say("the icon file %1 is larger than 64 MiB", "图标文件太大（超过 64 MiB）：%1", {Shown(path)})
              : Say("cannot read the icon file %1: %2", "无法读取图标文件：%1（%2）", {Shown(path), SystemWords(lang_, p.err)}));
      return;
    }
    try {
      rsrc::ParseIco(bytes);
    } catch (const rsrc::FormatError& e) {
      Add(kExitFailed, pipeline::Field::Icon,
          Say("the icon file %1 is not an icon file: %2", "这个文件不是图标文件 (.ico)：%1", {Shown(path), e.what()}));
    }
  }

  void Editor() {
    const std::string& editor = r_.settings.ResHackerExeFile;
    if (!r_.Edits() || editor.empty()) return;
    Readable(editor, pipeline::Field::Editor, "resource editor", "指定的 ResHacker");
  }

  void Version() {
    const pipeline::VersionFields& v = r_.pipeline.Version;
    if (!v.Any()) return;
    if (v.ProductVersion.empty() && v.FileVersion.empty()) {
      Add(kExitUsage, pipeline::Field::Version,
          Say("field ProductVersion (or FileVersion) is missing: a version field needs the version numbers, or the "
              "installer's properties would show 0.0.0.0",
              "缺少 ProductVersion（或 FileVersion）：有版本信息就要有版本号，否则安装程序的属性会显示 0.0.0.0"));
      return;
    }
    try {
      pipeline::CheckVersionNumbers(v);
    } catch (const std::exception& e) {
      Add(kExitUsage, pipeline::Field::Version,
          Say("%1", "版本号必须是 1 到 4 个 0-65535 的数字，以点分隔（%1）", {e.what()}));
      return;
    }
    try {
      rsrc::BuildVersionInfo(pipeline::MakeVersionInfo(v, r_.epoch.value_or(0)));
    } catch (const std::exception& e) {
      std::size_t units = 0;
      for (const pipeline::VersionField& f : pipeline::kVersionFields) units += (v.*f.member).size();
      Add(kExitVersionFailed, pipeline::Field::Version,
          Say("cannot make the version information: %1 (the whole resource holds at most 65,535 bytes: about 32,000 "
              "UTF-16 characters of texts in all; these have %2 bytes of UTF-8)",
              "无法生成版本信息：整个资源最多 65,535 字节，文字合计约 32,000 个 UTF-16 字符；现有 %2 字节的 UTF-8",
              {e.what(), std::to_string(units)}));
    }
  }

  void Signing() {
    const SignRequest& sign = *r_.sign;
    const bool p12 = Readable(sign.pkcs12, pipeline::Field::Certificate, "certificate file", "证书文件", kExitUsage);
    const bool pass =
        Readable(sign.passwordFile, pipeline::Field::PasswordFile, "password file", "密码文件", kExitUsage);
    if (platform::FindProgram("osslsigncode").empty())
      Add(kExitToolMissing, pipeline::Field::Tools,
          Say("osslsigncode was not found on PATH (install the Debian package osslsigncode)",
              "在 PATH 中找不到 osslsigncode（请安装 Debian 软件包 osslsigncode）"));
    if (platform::FindProgram("openssl").empty()) {
      Add(kExitToolMissing, pipeline::Field::Tools,
          Say("openssl was not found on PATH to check the certificate (install the Debian package openssl)",
              "在 PATH 中找不到检查证书用的 openssl（请安装 Debian 软件包 openssl）"));
      return;
    }
    if (!p12 || !pass) return;
    CertificateFacts facts;
    std::string why;
    if (!ReadCertificate(sign.pkcs12, sign.passwordFile, lang_, facts, why)) {
      Add(kExitSignFailed, pipeline::Field::Certificate, Say("cannot sign: %1", "无法签名：%1", {why}));
      return;
    }
    if (r_.epoch) out_.signingTime = SigningTime(facts, *r_.epoch);
    const std::string refusal = CertificateRefusal(facts, static_cast<long long>(std::time(nullptr)), lang_);
    if (refusal.empty()) return;
    const std::string text =
        Say("the certificate %1 in %2 %3", "证书 %1（%2）%3", {facts.subject, Shown(sign.pkcs12), refusal});
    if (sign.allowTestCertificate)
      out_.warnings.push_back(Say("%1; signing anyway (--allow-test-certificate)", "%1；仍然签名（--allow-test-certificate）",
                                  {text}));
    else
      Add(kExitSignFailed, pipeline::Field::Certificate,
          Say("%1; every verifier would reject the signature (--allow-test-certificate signs with it anyway, for tests)",
              "%1；任何验证都会拒绝这个签名（测试时可用 --allow-test-certificate 照样签名）", {text}));
  }

  // The output against every file the request reads, by device and inode:
  // a second name or a link for an input is still that input.
  void Identity() {
    const std::string& out = r_.settings.SfxFile;
    struct stat st;
    if (out.empty() || stat(out.c_str(), &st) != 0) return;
    std::string editor = r_.settings.ResHackerExeFile;
    if (editor.empty()) {
      try {
        editor = DefaultEditorPath();
      } catch (const std::exception&) {
      }
    }
    struct Input {
      const std::string& path;
      const char *en, *zh;
    };
    const std::string self = "/proc/self/exe";
    const Input inputs[] = {
        {r_.settings.ArchiveFile, "archive", "7z 压缩文件"},
        {r_.settings.IconFileName, "icon file", "图标文件"},
        {r_.settingsFile, "settings file", "设置文件"},
        {r_.versionFile, "version file", "版本信息文件"},
        {r_.sign ? r_.sign->pkcs12 : std::string(), "certificate file", "证书文件"},
        {r_.sign ? r_.sign->passwordFile : std::string(), "password file", "密码文件"},
        {editor, "resource editor", "ResHacker"},
        {self, "running program", "本程序"},
    };
    for (const Input& in : inputs) {
      if (!platform::SameExistingFile(out, in.path)) continue;
      Add(kExitFailed, pipeline::Field::Output,
          Say("refusing to write the installer %1 over its own %2", "自解压文件不能覆盖创建时要读取的文件（%2）：%1",
              {Shown(out), Say(in.en, in.zh)}));
      return;
    }
  }

  const BuildRequest& r_;
  PreflightResult& out_;
  Language lang_;
};

}  // namespace

unsigned long long FileBytes(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<unsigned long long>(st.st_size) : 0;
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

bool ReadCertificate(const std::string& pkcs12, const std::string& passwordFile, Language lang,
                     CertificateFacts& facts, std::string& why) {
  TempFile pem;
  if (pem.path().empty()) {
    why = Say(lang, "cannot make a temporary file to check the certificate: %1", "无法创建检查证书用的临时文件：%1",
              {SystemWords(lang, errno)});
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
      why = Say(lang, "the password in %1 does not open %2", "%1 中的密码打不开 %2", {passwordFile, pkcs12});
    else
      why = Say(lang, "openssl cannot read %1 as PKCS#12: %2", "openssl 无法把 %1 读作 PKCS#12 文件",
                {pkcs12, pipeline::WholeMessage(open.errors, open.problem)});
    return false;
  }
  platform::RunProgramOutcome x509 = platform::RunProgram(
      {"openssl", "x509", "-in", pem.path(), "-noout", "-subject", "-startdate", "-enddate", "-dateopt", "iso_8601",
       "-ext", "extendedKeyUsage"});
  auto notBefore = ParseIsoTime(ValueAfter(x509.output, "notBefore="));
  auto notAfter = ParseIsoTime(ValueAfter(x509.output, "notAfter="));
  if (!x509.Succeeded() || !notBefore || !notAfter) {
    why = Say(lang, "%1 holds no certificate that openssl can read: %2", "%1 中没有 openssl 能读取的证书",
              {pkcs12, pipeline::WholeMessage(x509.errors, "no certificate")});
    return false;
  }
  facts.notBefore = *notBefore;
  facts.notAfter = *notAfter;
  facts.subject = ValueAfter(x509.output, "subject=");
  // The usages follow their heading, comma-separated on one indented line.
  std::size_t eku = x509.output.find("Extended Key Usage");
  facts.codeSigning = eku != std::string::npos && x509.output.find("Code Signing", eku) != std::string::npos;
  return true;
}

std::string CertificateRefusal(const CertificateFacts& facts, long long now, Language lang) {
  if (now < facts.notBefore)
    return Say(lang, "is not valid before %1 (it is now %2)", "在 %1 之前无效（现在是 %2）", {Utc(facts.notBefore), Utc(now)});
  if (now > facts.notAfter)
    return Say(lang, "expired %1 (it is now %2)", "已于 %1 过期（现在是 %2）", {Utc(facts.notAfter), Utc(now)});
  if (!facts.codeSigning)
    return Say(lang, "is not for code signing (its extended key usage does not name it)",
               "不能用于代码签名（扩展密钥用法中没有代码签名）");
  return {};
}

long long SigningTime(const CertificateFacts& facts, long long epoch) {
  if (epoch < facts.notBefore) return facts.notBefore;
  if (epoch > facts.notAfter) return facts.notAfter;
  return epoch;
}

PreflightResult Preflight(const BuildRequest& request) {
  PreflightResult result;
  Checks(request, result).Run();
  return result;
}

}  // namespace tarvelo::pipeline
