#pragma once
// The configuration block as the module reads it: its markers, where it is
// searched for, its keys and the GUIFlags bits. The builder includes this
// header too, so both sides agree by construction.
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
inline constexpr std::uint32_t kAllGuiFlags = 191;

}  // namespace sfxcore
