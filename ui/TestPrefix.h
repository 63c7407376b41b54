#pragma once
// The finish dialog's test runs the new installer under wine in a prefix of
// Tarvelo's own, so that the user's default prefix is never touched and the
// installer's Chinese dialogs have a font: the decisions, kept apart from
// the window so that they can be tested without wine.
#include <string>
#include <vector>

namespace tarvelo::ui {

// $XDG_DATA_HOME/tarvelo/wineprefix, by default ~/.local/share/tarvelo/wineprefix.
std::string TestPrefixPath();
std::string TestPrefixPath(const std::string& userDataDirectory);

// The first family of `installed` that is one of the Chinese fonts we know
// wine can draw the dialogs with, in our order of preference; empty when none.
std::string PickChineseFont(const std::vector<std::string>& installed);

// A registry file (UTF-8; regedit's version 5 header) that replaces the
// Windows dialog and Chinese fonts by `font`.
std::string FontReplacementRegistry(const std::string& font);

// The registry file the prefix is set up with: the fonts above, and wine's
// menu builder off for anything started in the prefix.
std::string TestPrefixRegistry(const std::string& font);

// What the test button says when wine is missing.
extern const char* const kWineMissingText;

// What keeps a test inside the prefix: wine's menu builder off (it would
// write .desktop, .menu, icon and MIME files under the user's home), and
// neither Mono nor Gecko offered; for WINEDLLOVERRIDES.
extern const char* const kTestDllOverrides;

// The folders wine links to the user's own on a new prefix (so a desktop
// shortcut would land on the user's desktop), by their names in the prefix.
extern const char* const kShellFolders[7];

// Makes every shell folder of every user in `prefix` (drive_c/users/*, not
// Public) a plain folder of the prefix: a link is replaced by an empty
// folder, walked by handle and never followed. Each folder keeps a hidden
// file, so that wine, which replaces only an empty folder by a link when it
// updates the prefix, leaves it be. The number of links replaced; a missing
// prefix is none.
int MendShellFolders(const std::string& prefix);

// Removes what wine's menu builder wrote for programs of `prefix`: .desktop
// files under `dataHome`/applications/wine and in `desktopFolder` that start
// a program with WINEPREFIX=`prefix`, and the .menu files under
// `configHome`/menus/applications-merged that held only those. Entries of
// other prefixes stay. The paths removed.
std::vector<std::string> RemoveMenuEntries(const std::string& prefix, const std::string& dataHome,
                                           const std::string& configHome, const std::string& desktopFolder);

// Both, for this user (XDG_DATA_HOME, XDG_CONFIG_HOME, ~/Desktop or
// XDG_DESKTOP_DIR): run before every test.
void MendTestPrefix(const std::string& prefix);

// Where a test's desktop shortcuts go: the desktop folder of the prefix's
// user (the only one there, else `user`'s).
std::string PrefixDesktopFolder(const std::string& prefix, const std::string& user);

}  // namespace tarvelo::ui
