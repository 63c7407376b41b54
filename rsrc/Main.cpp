// tarvelo-rsrc: puts an icon group or version information into a Windows
// program, for the icon and version steps.
//   tarvelo-rsrc -addoverwrite IN,OUT,RES,IconGroup|VersionInfo,NAME,LANG
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TarveloVersion.h"
#include "rsrc/ResourceEditor.h"

namespace {

constexpr const char* kUsage =
    "Usage: tarvelo-rsrc -addoverwrite IN,OUT,ICON,IconGroup,NAME,LANG\n"
    "       tarvelo-rsrc -addoverwrite IN,OUT,DATA,VersionInfo,NAME,LANG\n"
    "Reads the PE file IN, adds or overwrites its icon group NAME (a number or\n"
    "a name) of language LANG with the images of the .ico file ICON, or puts\n"
    "the VS_VERSION_INFO block in the file DATA in place of every version\n"
    "resource IN has, and writes the result to OUT (which may be IN). Whatever\n"
    "follows the image in IN is kept at the end. Exit codes: 0 done, 1 the\n"
    "files could not be processed, 2 wrong arguments.\n";

bool IsFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("tarvelo-rsrc %s\n", TARVELO_VERSION);
    return 0;
  }
  using namespace tarvelo::rsrc;
  try {
    Run(ParseArguments(args, IsFile, IsFolder));
    return 0;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "tarvelo-rsrc: %s\n%s", e.what(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvelo-rsrc: %s\n", e.what());
    return 1;
  }
}
