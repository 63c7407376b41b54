// Reading the configuration block and expanding its values.
#include "CommandLine.h"
#include "Internal.h"

namespace sfxcore {
namespace {

std::string Unescape(std::string_view v, bool percent) {
  std::string out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size() && v[i + 1] == '\\') ++i;
    else if (percent && v[i] == '%' && i + 1 < v.size() && v[i + 1] == '%') ++i;
    out += v[i];
  }
  return out;
}

// Decimal integer; `fallback` for anything else.
long long Number(std::string_view v, long long fallback) {
  std::size_t i = 0;
  while (i < v.size() && v[i] == ' ') ++i;
  bool neg = i < v.size() && v[i] == '-';
  if (neg || (i < v.size() && v[i] == '+')) ++i;
  if (i >= v.size()) return fallback;
  long long n = 0;
  for (; i < v.size() && v[i] != ' '; ++i) {
    if (v[i] < '0' || v[i] > '9') return fallback;
    n = n * 10 + (v[i] - '0');
    if (n > 0x7FFFFFFF) return fallback;
  }
  while (i < v.size() && v[i] == ' ') ++i;
  if (i != v.size()) return fallback;
  return neg ? -n : n;
}

// CODE,{SrcFile},{CmdLine},{DestSubDir},{Desc},{Name},{WorkDir},{Icon}
void ParseShortcut(std::string_view v, Shortcut& s) {
  std::size_t comma = v.find(',');
  s.code = v.substr(0, comma);
  if (!s.code.empty() && (s.code[0] == 'D' || s.code[0] == 'S' || s.code[0] == 'P' || s.code[0] == 'T'))
    s.place = s.code[0];
  s.currentUser = !s.code.empty() && s.code.back() == 'u';
  std::string* fields[] = {&s.srcFile, &s.cmdLine, &s.destSubDir, &s.desc, &s.name, &s.workDir, &s.icon};
  if (comma == std::string_view::npos) return;
  std::string_view rest = v.substr(comma + 1);
  // Fields are "{...}" joined by ","; a field ends at "}," before "{" or at the final "}".
  for (std::string* f : fields) {
    if (rest.empty()) break;
    std::size_t next;  // where the following field starts; npos: this one is the last
    if (rest[0] != '{') {  // unbraced field: up to the next comma
      std::size_t c = rest.find(',');
      *f = rest.substr(0, c);
      next = c == std::string_view::npos ? c : c + 1;
    } else if (std::size_t close = rest.find("},{", 1); close != std::string_view::npos) {
      *f = rest.substr(1, close - 1);
      next = close + 2;
    } else {
      std::size_t last = rest.rfind('}');
      *f = rest.substr(1, last == std::string_view::npos || last == 0 ? std::string_view::npos : last - 1);
      next = std::string_view::npos;
    }
    if (next == std::string_view::npos) break;
    rest.remove_prefix(next);
  }
}

// The keys in one list: first those with a setting of their own, in the order
// of Special, then the text fields.
enum Special : std::uint8_t { kShortcutKey, kRunProgramKey, kGuiModeKey, kSelfDeleteKey, kDialogWidthKey,
                              kPathWidthKey, kGuiFlagsKey };
struct Key {
  const char* name;
  std::string Config::*text;
};
constexpr Key kKeys[] = {
    {key::kShortcut, nullptr},
    {key::kRunProgram, nullptr},
    {key::kGuiMode, nullptr},
    {key::kSelfDelete, nullptr},
    {key::kExtractDialogWidth, nullptr},
    {key::kExtractPathWidth, nullptr},
    {key::kGuiFlags, nullptr},
    {key::kInstallPath, &Config::installPath},
    {key::kTitle, &Config::title},
    {key::kBeginPrompt, &Config::beginPrompt},
    {key::kExtractPathTitle, &Config::extractPathTitle},
    {key::kExtractPathText, &Config::extractPathText},
    {key::kExtractTitle, &Config::extractTitle},
    {key::kExtractDialogText, &Config::extractDialogText},
    {key::kExtractCancelText, &Config::extractCancelText},
    {key::kCancelPrompt, &Config::cancelPrompt},
    {key::kErrorTitle, &Config::errorTitle},
    {key::kFinishMessage, &Config::finishMessage},
    {key::kHelpText, &Config::helpText},
};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];
static_assert(kKeys[kShortcutKey].name == key::kShortcut && kKeys[kGuiFlagsKey].name == key::kGuiFlags &&
              kKeys[kGuiFlagsKey + 1].name == key::kInstallPath);

void Apply(Config& c, std::string_view k, std::string_view raw) {
  std::size_t which = 0;
  while (which < kKeyCount && k != kKeys[which].name) ++which;
  std::string v = Unescape(raw, which == kShortcutKey);
#ifndef SFXCORE_SMALL
  c.entries.emplace_back(std::string(k), v);
#endif
  long long n = Number(v, 0);
  switch (which) {
    case kShortcutKey: ParseShortcut(v, c.shortcuts.emplace_back()); break;
    case kRunProgramKey: c.runPrograms.push_back(v); break;
    case kGuiModeKey:
      c.guiMode = n >= kGuiModeProgress && n <= kGuiModeHidden ? static_cast<int>(n) : kGuiModeProgress;
      break;
    case kSelfDeleteKey: c.selfDelete = n == 1; break;
    case kDialogWidthKey: c.extractDialogWidth = n > 0 ? static_cast<int>(n) : 0; break;
    case kPathWidthKey: c.extractPathWidth = n > 0 ? static_cast<int>(n) : 0; break;
    case kGuiFlagsKey: c.guiFlags = n > 0 ? static_cast<std::uint32_t>(n) : 0; break;
    default:
      if (which == kKeyCount) break;  // unknown keys are ignored
      c.*kKeys[which].text = v;
      if (kKeys[which].text == &Config::errorTitle) c.hasErrorTitle = true;
  }
}

// The first line at or after the line start `p` that begins an entry (*len:
// the length of its `Name="`), or the block's size when none does.
std::size_t NextEntry(std::string_view block, std::size_t p, std::size_t* len) {
  for (;;) {
    if ((*len = EntryHeadLength(block, p)) != 0) return p;
    std::size_t nl = block.find('\n', p);
    if (nl == std::string_view::npos) return block.size();
    p = nl + 1;
  }
}

}  // namespace

Config ParseConfig(std::string_view block) {
  Config c;
  // An entry's value runs from its `Name="` to the line where the next entry starts.
  std::size_t len = 0;
  for (std::size_t p = NextEntry(block, 0, &len); p < block.size();) {
    std::size_t head = p, headLen = len;
    std::size_t nl = block.find('\n', head);
    p = nl == std::string_view::npos ? block.size() : NextEntry(block, nl + 1, &len);
    std::string_view span = block.substr(head + headLen, p - head - headLen);
    std::size_t quote = span.rfind('"');
    if (quote != std::string_view::npos) {
      span = span.substr(0, quote);
    } else {  // no closing quote: the rest of the line
      span = span.substr(0, span.find('\n'));
      if (!span.empty() && span.back() == '\r') span.remove_suffix(1);
    }
    Apply(c, block.substr(head, headLen - 2), span);
  }
  if (!c.hasErrorTitle) c.errorTitle = c.title;
  return c;
}

std::string ExpandValue(std::string_view value, EnvLookup env, void* envContext, const std::string* installDir) {
  std::string out, got;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    if (std::size_t n = ExpandAt(value, i, env, envContext, installDir, &got)) {
      out += got;
      i += n;
    } else {
      out += value[i++];
    }
  }
  return out;
}

}  // namespace sfxcore
