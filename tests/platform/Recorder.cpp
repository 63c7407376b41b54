// A program for the starter's tests: writes how it was started (arguments,
// parent, session, terminal, standard input, open descriptors) next to itself, in
// <own path>.record, through a rename so that readers never see half of it.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';
  std::string record = std::string(self) + ".record", temp = record + ".part";
  char in[PATH_MAX] = "";
  ssize_t m = readlink("/proc/self/fd/0", in, sizeof in - 1);
  if (m > 0) in[m] = '\0';
  std::string fds;
  if (DIR* d = opendir("/proc/self/fd")) {
    int own = dirfd(d);
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.' || std::atoi(e->d_name) == own) continue;
      fds += std::string(fds.empty() ? "" : ",") + e->d_name;
    }
    closedir(d);
  }
  FILE* f = std::fopen(temp.c_str(), "w");
  if (!f) return 1;
  int tty = open("/dev/tty", O_RDONLY | O_CLOEXEC);
  std::fprintf(f, "ppid=%d\nsid=%d\ntty=%d\nstdin=%s\nfds=%s\n", static_cast<int>(getppid()),
               static_cast<int>(getsid(0)), tty >= 0 ? 1 : 0, in, fds.c_str());
  for (int i = 1; i < argc; ++i) std::fprintf(f, "arg=%s\n", argv[i]);
  std::fclose(f);
  std::rename(temp.c_str(), record.c_str());
  return argc > 1 && std::string(argv[1]) == "--exit-5" ? 5 : 0;
}
