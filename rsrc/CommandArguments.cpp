#include "rsrc/Command.h"

#include "platform/Platform.h"
#include "rsrc/CommandPaths.h"

namespace tarvelo::rsrc {
namespace {

bool ParseNumber(const std::string& s, std::uint32_t limit, std::uint32_t& v) {
  if (s.empty() || s.size() > 6) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return v <= limit;
}

}  // namespace

AddOverwrite ParseArguments(const std::vector<std::string>& args, bool (*fileExists)(const std::string&),
                            bool (*folderExists)(const std::string&)) {
  if (args.empty()) throw UsageError("no command given");
  if (Lower(args[0]) != "-addoverwrite") throw UsageError("unknown argument " + args[0]);
  if (args.size() < 2) throw UsageError("-addoverwrite needs IN,OUT,RES,TYPE,NAME,LANG");
  if (args.size() > 2) throw UsageError("unexpected argument " + args[2]);
  const std::string& resource = args[1];
  std::vector<std::size_t> commas;
  for (std::size_t i = 0; i < resource.size(); ++i)
    if (resource[i] == ',') commas.push_back(i);
  if (commas.size() < 5) throw UsageError("-addoverwrite needs IN,OUT,RES,TYPE,NAME,LANG");
  std::size_t c = commas.size();
  AddOverwrite r;
  r.type = resource.substr(commas[c - 3] + 1, commas[c - 2] - commas[c - 3] - 1);
  std::string name = resource.substr(commas[c - 2] + 1, commas[c - 1] - commas[c - 2] - 1);
  std::string language = resource.substr(commas[c - 1] + 1);
  if (Lower(r.type) != "icongroup" && Lower(r.type) != "versioninfo")
    throw UsageError("unsupported resource type \"" + r.type + "\" (only IconGroup and VersionInfo)");
  std::uint32_t v = 0;
  if (ParseNumber(name, 0xffff, v) && v != 0) {
    r.name = ResName::Id(static_cast<std::uint16_t>(v));
  } else {
    if (name.empty() || name.size() > 255) throw UsageError("invalid resource name \"" + name + "\"");
    r.name.isString = true;
    for (char ch : name) {
      if (static_cast<unsigned char>(ch) >= 0x80 || ch == '"') throw UsageError("invalid resource name \"" + name + "\"");
      r.name.text.push_back(static_cast<char16_t>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch));
    }
  }
  if (!ParseNumber(language, 0xffff, v)) throw UsageError("invalid resource language \"" + language + "\"");
  r.language = static_cast<std::uint16_t>(v);

  // The three paths: every way to cut the rest at two of its commas.
  std::string paths = resource.substr(0, commas[c - 3]);
  std::vector<std::size_t> cuts(commas.begin(), commas.end() - 3);
  if (cuts.size() > 64) throw UsageError("too many commas in the paths");
  struct Split {
    std::string in, out, res;
  };
  std::vector<Split> fitting;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    for (std::size_t j = i + 1; j < cuts.size(); ++j) {
      Split s{paths.substr(0, cuts[i]), paths.substr(cuts[i] + 1, cuts[j] - cuts[i] - 1), paths.substr(cuts[j] + 1)};
      if (!s.out.empty() && fileExists(s.in) && fileExists(s.res) && folderExists(platform::FolderOf(s.out))) fitting.push_back(s);
    }
  }
  if (fitting.size() > 1) {
    std::vector<Split> same;
    for (const Split& s : fitting)
      if (s.in == s.out) same.push_back(s);
    if (same.size() == 1) fitting = same;
  }
  if (fitting.size() > 1) throw UsageError("the paths in \"" + paths + "\" can be read in more than one way");
  if (fitting.empty()) {
    if (cuts.size() != 2) throw UsageError("no reading of \"" + paths + "\" names an existing file, output folder and icon");
    fitting.push_back({paths.substr(0, cuts[0]), paths.substr(cuts[0] + 1, cuts[1] - cuts[0] - 1), paths.substr(cuts[1] + 1)});
  }
  r.in = fitting[0].in;
  r.out = fitting[0].out;
  r.res = fitting[0].res;
  if (r.in.empty() || r.out.empty() || r.res.empty()) throw UsageError("empty path in -addoverwrite");
  return r;
}

}  // namespace tarvelo::rsrc
