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

// The wine loader: /usr/lib/wine/wine64, else wine64 or wine on PATH; empty
// when wine is not installed.
std::string FindWineLoader();
// The same search given the fixed loader's path and a PATH value.
std::string FindWineLoader(const std::string& fixedLoader, const std::string& pathVariable);

// What the test button says when wine is missing.
extern const char* const kWineMissingText;

}  // namespace tarvelo::ui
