#pragma once
// The few system services the builder needs, in place of the Windows calls:
// the program's own path and the locale's character set.
#include <string>

namespace tarvelo::platform {

// Full path of the running executable.
std::string OwnExecutablePath();
// The directory that holds it, without a trailing separator.
std::string OwnExecutableDirectory();

// The character set of the environment's locale (LANG, LC_ALL, LC_CTYPE), as
// nl_langinfo names it; "UTF-8" for the C/POSIX locale.
std::string LocaleCodeSet();

// True when the path names an existing file that is not a directory.
bool FileExists(const std::string& path);

}  // namespace tarvelo::platform
