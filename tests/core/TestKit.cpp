#include "TestKit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testkit {

ScratchDir::ScratchDir() {
  std::string tmpl = (fs::temp_directory_path() / "tarvelo-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string NoiseBytes(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

int Run(const std::string& command, std::string* out) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buf;
  std::string text;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) text.append(buf.data(), n);
  int status = pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Make7z(const ScratchDir& dir, const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& files, const std::string& switches) {
  fs::path src = dir.path() / (name + ".src");
  fs::create_directories(src);
  for (const auto& [file, content] : files) {
    fs::create_directories((src / file).parent_path());
    WriteFile((src / file).string(), content);
  }
  std::string archive = dir / name;
  std::string cmd = "cd " + Quote(src.string()) + " && 7zz a -bd -bso0 -bsp0 " + switches + " " + Quote(archive) + " . 2>&1";
  std::string log;
  if (Run(cmd, &log) != 0) throw std::runtime_error("7zz failed: " + log);
  return archive;
}

std::string Make7zOfSize(const ScratchDir& dir, std::size_t size) {
  // Stored content, no header compression, no times: the archive grows by
  // exactly one byte per content byte, apart from the odd size-field step.
  std::size_t content = 1;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = "sized-" + std::to_string(size) + "-" + std::to_string(attempt) + ".7z";
    std::string archive = Make7z(dir, name, {{"payload.bin", NoiseBytes(content, static_cast<unsigned>(size))}},
                                 "-m0=Copy -mhc=off -mtm=off -mtc=off -mta=off");
    std::size_t got = fs::file_size(archive);
    if (got == size) return archive;
    if (got > size && content == 1) throw std::runtime_error("7z archive cannot be that small");
    content = got > size ? content - (got - size) : content + (size - got);
  }
  throw std::runtime_error("could not make a 7z archive of " + std::to_string(size) + " bytes");
}

std::string BinPath(const std::string& program) { return std::string(TARVELO_BIN_DIR) + "/" + program; }

std::string ProgramCopy(const std::string& program, const fs::path& dir) {
  const fs::path copy = dir / program;
  if (!fs::exists(copy)) {
    fs::create_directories(dir);
    fs::copy_file(BinPath(program), copy);
    fs::permissions(copy, fs::perms::owner_all);
  }
  return copy.string();
}

}  // namespace testkit
