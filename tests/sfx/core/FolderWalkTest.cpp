// Where the walk down a folder the user did not name starts: every form
// Windows gives a full path in, and the ones the walk must refuse rather
// than open by name (which would follow whatever link they hold).
#include <gtest/gtest.h>

#include "FolderWalk.h"

namespace {

struct RootCase {
  const char* path;
  const char* root;  // empty: refused
  const char* rest;  // the parts walked one by one
};

TEST(FolderWalk, RootAndParts) {
  const RootCase cases[] = {
      {"C:\\sbp\\vendor\\app", "\\??\\C:\\", "sbp\\vendor\\app"},
      {"c:/Program Files/x", "\\??\\c:\\", "Program Files/x"},
      {"C:\\", "\\??\\C:\\", ""},
      {"\\\\server\\share\\a\\b", "\\??\\UNC\\server\\share\\", "a\\b"},
      {"\\\\server\\share", "\\??\\UNC\\server\\share\\", ""},
      {"\\\\?\\D:\\deep\\x", "\\??\\D:\\", "deep\\x"},
      {"\\\\?\\UNC\\srv\\sh\\y", "\\??\\UNC\\srv\\sh\\", "y"},
      // Refused: no volume to start from, or one named only in part.
      {"relative\\x", "", ""},
      {"\\on\\current\\drive", "", ""},
      {"C:relative", "", ""},
      {"\\\\server", "", ""},
      {"\\\\server\\", "", ""},
      {"\\\\\\share\\x", "", ""},
      {"1:\\x", "", ""},
      {"", "", ""},
  };
  for (const RootCase& c : cases) {
    std::size_t rest = 12345;
    std::string root = sfxcore::WalkRoot<char>(c.path, &rest);
    EXPECT_EQ(root, c.root) << c.path;
    if (!root.empty()) {
      EXPECT_EQ(std::string(c.path).substr(rest), c.rest) << c.path;
    }
  }
  std::size_t rest = 0;
  EXPECT_EQ(sfxcore::WalkRoot<wchar_t>(L"E:\\a", &rest), L"\\??\\E:\\");
  EXPECT_EQ(rest, 3u);
}

}  // namespace
