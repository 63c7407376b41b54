#pragma once
// The few system services the builder needs, in place of the Windows calls:
// the program's own path and the locale's character set.
#include <string>

namespace tarvelo::platform {

// The directory that holds the running executable, without a trailing
// separator.
std::string OwnExecutableDirectory();

// The character set of the environment's locale (LANG, LC_ALL, LC_CTYPE), as
// nl_langinfo names it; "UTF-8" for the C/POSIX locale.
std::string LocaleCodeSet();

// The folder `path` lies in, as the system would look it up: "." for a bare
// name, "/" for a name at the root.
std::string FolderOf(const std::string& path);

// The path with every link and "." or ".." resolved, as realpath gives it;
// empty when it cannot be resolved (a missing file, a dangling link).
std::string RealPath(const std::string& path);

// True when the path names an existing file that is not a directory.
bool FileExists(const std::string& path);

// True when this process may create files in the directory.
bool DirectoryWritable(const std::string& path);

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share (the home folder from $HOME, else the password database).
std::string UserDataDirectory();

}  // namespace tarvelo::platform
