#include "Words.h"

#include <cstdlib>
#include <cstring>

namespace sfxwords {
namespace {

using sfxcore::NameRule;
using sfxcore::Problem;

// One line a code: its name, Chinese, English. In the enums' order (checked below).
#define SFX_PROBLEM_WORDS(X)                                                                              \
  X(None, "", "")                                                                                         \
  X(Cancelled, "已取消", "Cancelled")                                                                     \
  X(CannotReadInstaller, "无法读取安装文件", "Cannot read the installer file")                            \
  X(NoArchive, "找不到安装包中的压缩数据", "The installer holds no archive")                              \
  X(BlockUnterminated, "配置信息不完整（缺少结束标记）",                                                  \
    "The configuration is incomplete (its end marker is missing)")                                        \
  X(BadHeader, "压缩包头部已损坏", "The archive's header is damaged")                                     \
  X(HeaderCrc, "压缩包头部已损坏（CRC 校验失败）", "The archive's header is damaged (CRC mismatch)")      \
  X(UnsupportedVersion, "不支持的 7z 格式版本", "Unsupported version of the 7z format")                   \
  X(UnsupportedStructure, "不支持的压缩包结构（附加数据流）",                                             \
    "Unsupported archive structure (additional streams)")                                                 \
  X(Truncated, "压缩包不完整（文件被截断）", "The archive is incomplete (cut short)")                     \
  X(DamagedData, "压缩数据已损坏", "The compressed data is damaged")                                      \
  X(CrcMismatch, "CRC 校验失败，文件已损坏", "CRC mismatch, the file is damaged")                         \
  X(UnsafeName, "压缩包中的文件名不安全", "Unsafe name in the archive")                                   \
  X(NameClash, "压缩包中有两个项目会写到同一个文件（名称仅大小写不同或重复）",                            \
    "Two entries of the archive would be the same file (names that differ only in case, or repeat)")      \
  X(UnsupportedMethod, "不支持的压缩方法", "Unsupported compression method")                              \
  X(Encrypted, "安装包已加密（7zAES），不支持加密的压缩包",                                               \
    "The archive is encrypted (7zAES); encrypted archives are not supported")                             \
  X(EncryptedHeader, "安装包的文件列表已加密（7zAES），不支持加密的压缩包",                               \
    "The archive's file list is encrypted (7zAES); encrypted archives are not supported")                 \
  X(OutOfMemory, "内存不足，无法解压", "Not enough memory to extract")                                    \
  X(LinkInTarget, "目标文件夹中已有链接（符号链接、联接或挂载点），不会经由它写入",                       \
    "The target folder holds a link (symbolic link, junction or mount point); nothing is written through it") \
  X(CannotCreateFolder, "无法创建文件夹", "Cannot create the folder")                                     \
  X(CannotCreateFile, "无法创建文件", "Cannot create the file")                                           \
  X(CannotWrite, "无法写入文件（磁盘已满或没有权限？）", "Cannot write the file (disk full or no permission?)") \
  X(CannotSetFolderAttributes, "无法设置文件夹属性", "Cannot set the folder's times and attributes")      \
  X(CannotStartThread, "无法启动解压线程", "Cannot start the extraction thread")

#define SFX_RULE_WORDS(X)                                                                          \
  X(None, "", "")                                                                                  \
  X(Absolute, "绝对路径", "absolute path")                                                         \
  X(DotDot, "含有“..”上级目录", "a \"..\" component")                                              \
  X(Colon, "含有盘符或冒号", "a drive letter or colon")                                            \
  X(BadCharacter, "含有 Windows 不允许的字符", "a character Windows does not allow")               \
  X(TrailingDotOrSpace, "以点或空格结尾，或只由点和空格组成", "ends in a dot or space, or only dots and spaces") \
  X(DeviceName, "是保留的设备名", "a reserved device name")                                        \
  X(TooLong, "路径过长", "path too long")                                                          \
  X(Empty, "名称为空", "empty name")

// After the codes' words: the pieces a sentence is joined with.
#define SFX_GLUE_WORDS(X) \
  X(Colon, "：", ": ")     \
  X(Open, "（", " (")      \
  X(Close, "）", ")")      \
  X(And, " 与 ", " and ")

#define SFX_ZH(name, zh, en) zh "\0"
#define SFX_EN(name, zh, en) en "\0"
const char kChinese[] = SFX_PROBLEM_WORDS(SFX_ZH) SFX_RULE_WORDS(SFX_ZH) SFX_GLUE_WORDS(SFX_ZH);
const char kEnglish[] = SFX_PROBLEM_WORDS(SFX_EN) SFX_RULE_WORDS(SFX_EN) SFX_GLUE_WORDS(SFX_EN);

// The lists must follow the enums one for one.
#define SFX_PROBLEM(name, zh, en) Problem::name,
#define SFX_RULE(name, zh, en) NameRule::name,
constexpr Problem kProblems[] = {SFX_PROBLEM_WORDS(SFX_PROBLEM)};
constexpr NameRule kRules[] = {SFX_RULE_WORDS(SFX_RULE)};
template <typename E, std::size_t N>
constexpr bool InOrder(const E (&list)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(list[i]) != i) return false;
  return N == static_cast<std::size_t>(E::Count);
}
static_assert(InOrder(kProblems), "SFX_PROBLEM_WORDS must list every Problem in order");
static_assert(InOrder(kRules), "SFX_RULE_WORDS must list every NameRule in order");

constexpr unsigned kRuleBase = static_cast<unsigned>(Problem::Count);
constexpr unsigned kGlueBase = kRuleBase + static_cast<unsigned>(NameRule::Count);
enum Glue : unsigned { kColon = kGlueBase, kOpen, kClose, kAnd };

const char* Pick(unsigned index, Language language) {
  return Nth(language == Language::Chinese ? kChinese : kEnglish, index);
}

bool IsChinese(const char* locale) {
  return locale[0] == 'z' && locale[1] == 'h' && (locale[2] == '\0' || std::strchr("_.@-", locale[2]));
}

}  // namespace

const char* Nth(const char* blob, unsigned index) {
  while (index--) blob += std::strlen(blob) + 1;
  return blob;
}

Language LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* v : {lcAll, lcMessages, lang})
    if (v && *v) return IsChinese(v) ? Language::Chinese : Language::English;
  return Language::English;
}

Language LanguageOfEnvironment() {
  return LanguageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

const char* Word(Problem problem, Language language) { return Pick(static_cast<unsigned>(problem), language); }

const char* Word(NameRule rule, Language language) {
  return Pick(kRuleBase + static_cast<unsigned>(rule), language);
}

std::string Describe(const sfxcore::Result& r, Language language) {
  std::string s = Word(r.problem, language);
  if (r.rule != NameRule::None) {
    s += Pick(kOpen, language);
    s += Word(r.rule, language);
    s += Pick(kClose, language);
  }
  if (!r.detail.empty()) {
    s += Pick(kColon, language);
    s += r.detail;
  }
  if (!r.detail2.empty()) {
    s += Pick(kAnd, language);
    s += r.detail2;
  }
  return s;
}

}  // namespace sfxwords
