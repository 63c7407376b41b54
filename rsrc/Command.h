#pragma once
// tarvelo-rsrc's one command: its arguments, and the whole request from the
// files named to the file written.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "rsrc/ResourceTree.h"

namespace tarvelo::rsrc {

struct AddOverwrite {
  std::string in, out, res;
  std::string type;  // "IconGroup" (RES is a .ico file) or "VersionInfo" (RES holds the resource's bytes)
  ResName name;
  std::uint16_t language = 0;
};

// Parses "-addoverwrite" followed by "IN,OUT,RES,TYPE,NAME,LANG" (the quotes
// already taken off by whoever split the command line). Commas may occur in
// the paths: the split whose IN and RES name existing files and whose OUT
// lies in an existing folder wins.
AddOverwrite ParseArguments(const std::vector<std::string>& args, bool (*fileExists)(const std::string&),
                            bool (*folderExists)(const std::string&));

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole request: reads IN and RES, writes OUT through a temporary file
// in OUT's folder and a rename. Throws FormatError, UsageError or
// std::runtime_error (I/O); OUT is untouched then.
void Run(const AddOverwrite& request);

}  // namespace tarvelo::rsrc
