#pragma once
// The configuration block as the module reads it: its markers, where it is
// searched for, its keys, the GUIMode values, where an entry starts and the
// GUIFlags bits. The builder includes this header too, so both sides agree by
// construction.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sfxcore {

inline constexpr std::string_view kStartMarker = ";!@Install@!UTF-8!";
inline constexpr std::string_view kEndMarker = ";!@InstallEnd@!";
// Both markers must lie within this many bytes after the module's image.
inline constexpr std::uint32_t kSearchWindow = 1u << 20;

// Every key of the block, once. The module's reader (Config.cpp) makes its key
// list from these rows, and the builder's settings table must give each key a
// row of its own (checked where that table is compiled), so a key is added
// here first.
//
// Keys the module reads its own way (a number, a flag, a list, a shortcut),
// each by a case of its own in Config.cpp: X(Id, "Key").
#define SFXCORE_READ_KEYS(X)                    \
  X(Shortcut, "Shortcut")                       \
  X(RunProgram, "RunProgram")                   \
  X(GuiMode, "GUIMode")                         \
  X(SelfDelete, "SelfDelete")                   \
  X(ExtractDialogWidth, "ExtractDialogWidth")   \
  X(ExtractPathWidth, "ExtractPathWidth")       \
  X(GuiFlags, "GUIFlags")
// Keys whose value the module keeps as it reads it, in the text member of
// sfxcore::Config named last: X(Id, "Key", member).
#define SFXCORE_TEXT_KEYS(X)                                     \
  X(InstallPath, "InstallPath", installPath)                     \
  X(Title, "Title", title)                                       \
  X(BeginPrompt, "BeginPrompt", beginPrompt)                     \
  X(ExtractPathTitle, "ExtractPathTitle", extractPathTitle)      \
  X(ExtractPathText, "ExtractPathText", extractPathText)         \
  X(ExtractTitle, "ExtractTitle", extractTitle)                  \
  X(ExtractDialogText, "ExtractDialogText", extractDialogText)   \
  X(ExtractCancelText, "ExtractCancelText", extractCancelText)   \
  X(CancelPrompt, "CancelPrompt", cancelPrompt)                  \
  X(ErrorTitle, "ErrorTitle", errorTitle)                        \
  X(FinishMessage, "FinishMessage", finishMessage)               \
  X(HelpText, "HelpText", helpText)

namespace key {
// key::kTitle and the like, for the builder's rows.
#define SFXCORE_KEY_CONSTANT(id, text, ...) inline constexpr char k##id[] = text;
SFXCORE_READ_KEYS(SFXCORE_KEY_CONSTANT)
SFXCORE_TEXT_KEYS(SFXCORE_KEY_CONSTANT)
#undef SFXCORE_KEY_CONSTANT

// Every key: those read their own way first, then the texts.
#define SFXCORE_KEY_NAME(id, text, ...) k##id,
inline constexpr const char* kAll[] = {SFXCORE_READ_KEYS(SFXCORE_KEY_NAME) SFXCORE_TEXT_KEYS(SFXCORE_KEY_NAME)};
#undef SFXCORE_KEY_NAME
}  // namespace key

// GUIMode values.
enum GuiMode : int {
  kGuiModeProgress = 0,  // the module's default
  kGuiModeDisplay = 1,   // the progress window names each file too: the builder's Display
  kGuiModeHidden = 2,    // no progress window
};

// Where an entry starts: ASCII letters and digits, then =". The length of
// that head at `p`, or 0. Both the reader and the builder's check use it, so
// the check sees a text that starts an entry exactly where the reader would.
inline constexpr std::size_t EntryHeadLength(std::string_view text, std::size_t p) {
  std::size_t i = p;
  while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z') ||
                             (text[i] >= '0' && text[i] <= '9')))
    ++i;
  if (i == p || i + 1 >= text.size() || text[i] != '=' || text[i + 1] != '"') return 0;
  return i + 2 - p;
}

// GUIFlags bits.
enum GuiFlag : std::uint32_t {
  kGuiFlagPercentRight = 1,     // percentage on the right of the caption
  kGuiFlagNoCaptionPercent = 2,  // no percentage in the caption
  kGuiFlagPercentUnderBar = 4,
  kGuiFlagVisualStyles = 8,     // off: classic look
  kGuiFlagBoldPercent = 16,     // the percentage under the bar in bold
  kGuiFlagOwnIcon = 32,         // the installer's own icon in the progress window
  kGuiFlagPathDialog = 128,     // only when InstallPath is set
};
inline constexpr std::uint32_t kAllGuiFlags = kGuiFlagPercentRight | kGuiFlagNoCaptionPercent |
                                              kGuiFlagPercentUnderBar | kGuiFlagVisualStyles | kGuiFlagBoldPercent |
                                              kGuiFlagOwnIcon | kGuiFlagPathDialog;
static_assert(kAllGuiFlags == 191);

}  // namespace sfxcore
