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

namespace key {
inline constexpr char kInstallPath[] = "InstallPath";
inline constexpr char kGuiMode[] = "GUIMode";
inline constexpr char kSelfDelete[] = "SelfDelete";
inline constexpr char kRunProgram[] = "RunProgram";
inline constexpr char kExtractDialogWidth[] = "ExtractDialogWidth";
inline constexpr char kExtractPathWidth[] = "ExtractPathWidth";
inline constexpr char kTitle[] = "Title";
inline constexpr char kBeginPrompt[] = "BeginPrompt";
inline constexpr char kExtractPathText[] = "ExtractPathText";
inline constexpr char kExtractPathTitle[] = "ExtractPathTitle";
inline constexpr char kExtractTitle[] = "ExtractTitle";
inline constexpr char kExtractDialogText[] = "ExtractDialogText";
inline constexpr char kExtractCancelText[] = "ExtractCancelText";
inline constexpr char kCancelPrompt[] = "CancelPrompt";
inline constexpr char kErrorTitle[] = "ErrorTitle";
inline constexpr char kFinishMessage[] = "FinishMessage";
inline constexpr char kHelpText[] = "HelpText";
inline constexpr char kGuiFlags[] = "GUIFlags";
inline constexpr char kShortcut[] = "Shortcut";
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
