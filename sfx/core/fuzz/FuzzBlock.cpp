// Fuzzes finding the block behind a PE image and reading it: the input is a
// whole installer file.
#include <cstring>
#include <string>

#include "MemoryInput.h"
#include "SfxCore.h"

namespace {

using MemoryFile = sfxcore::MemoryInput;

bool Env(void*, const std::string& name, std::string* value) {
  if (name != "PROGRAMFILES" && name != "T") return false;
  *value = "C:\\Program Files";
  return true;
}

void Use(const sfxcore::Config& c) {
  std::string dir = "C:\\Inst";
  sfxcore::ExpandValue(c.installPath, Env, nullptr, nullptr);
  for (const std::string& r : c.runPrograms) sfxcore::ExpandValue(r, Env, nullptr, &dir);
  for (const sfxcore::Shortcut& s : c.shortcuts) {
    sfxcore::ExpandValue(s.srcFile, Env, nullptr, &dir);
    sfxcore::ExpandValue(s.workDir, Env, nullptr, &dir);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryFile file(data, size);
  sfxcore::Located loc;
  if (sfxcore::LocateArchive(file, &loc).ok()) Use(sfxcore::ParseConfig(loc.block));
  // The block text on its own, too: most inputs never get past the PE check.
  Use(sfxcore::ParseConfig(std::string_view(reinterpret_cast<const char*>(data), size)));
  std::string norm;
  sfxcore::CheckName(std::string_view(reinterpret_cast<const char*>(data), size), &norm);
  return 0;
}
