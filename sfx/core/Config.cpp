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

// The keys in the order of key::kAll (BlockFormat.h); Unknown for any other.
enum class KeyId : std::uint8_t {
#define SFXCORE_KEY_ID(id, ...) id,
  SFXCORE_READ_KEYS(SFXCORE_KEY_ID) SFXCORE_TEXT_KEYS(SFXCORE_KEY_ID)
#undef SFXCORE_KEY_ID
  Unknown
};
constexpr std::size_t kKeyCount = std::size(key::kAll);
static_assert(static_cast<std::size_t>(KeyId::Unknown) == kKeyCount);

// Where each text key's value goes, in the order of SFXCORE_TEXT_KEYS.
#define SFXCORE_TEXT_MEMBER(id, text, member) &Config::member,
constexpr std::string Config::*kTextMembers[] = {SFXCORE_TEXT_KEYS(SFXCORE_TEXT_MEMBER)};
#undef SFXCORE_TEXT_MEMBER
constexpr std::size_t kFirstTextKey = kKeyCount - std::size(kTextMembers);

// No default in the switch below: a key read its own way without its case
// stops the build.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
void Apply(Config& c, std::string_view k, std::string_view raw) {
  std::size_t which = 0;
  while (which < kKeyCount && k != key::kAll[which]) ++which;
  const KeyId id = static_cast<KeyId>(which);
  std::string v = Unescape(raw, id == KeyId::Shortcut);
#ifndef SFXCORE_SMALL
  c.entries.emplace_back(std::string(k), v);
#endif
  long long n = Number(v, 0);
  switch (id) {
    case KeyId::Shortcut: ParseShortcut(v, c.shortcuts.emplace_back()); break;
    case KeyId::RunProgram: c.runPrograms.push_back(v); break;
    case KeyId::GuiMode:
      c.guiMode = n >= kGuiModeProgress && n <= kGuiModeHidden ? static_cast<int>(n) : kGuiModeProgress;
      break;
    case KeyId::SelfDelete: c.selfDelete = n == 1; break;
    case KeyId::ExtractDialogWidth: c.extractDialogWidth = n > 0 ? static_cast<int>(n) : 0; break;
    case KeyId::ExtractPathWidth: c.extractPathWidth = n > 0 ? static_cast<int>(n) : 0; break;
    case KeyId::GuiFlags: c.guiFlags = n > 0 ? static_cast<std::uint32_t>(n) : 0; break;
#define SFXCORE_TEXT_CASE(id, ...) case KeyId::id:
    SFXCORE_TEXT_KEYS(SFXCORE_TEXT_CASE)
#undef SFXCORE_TEXT_CASE
      c.*kTextMembers[which - kFirstTextKey] = v;
      if (id == KeyId::ErrorTitle) c.hasErrorTitle = true;
      break;
    case KeyId::Unknown: break;  // unknown keys are ignored
  }
}
#pragma GCC diagnostic pop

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
