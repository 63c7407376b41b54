#pragma once
// The record the main window starts from: every row's default of the settings
// table (SettingsFields.h) with the window's Chinese texts. tarvelo-cli starts
// from the same flags and numbers but leaves every text empty, the module's
// own (ApplyDefaults without a code page).
#include "config/CodePage.h"
#include "config/InstallerSettings.h"

namespace tarvelo {

// The window's texts in UTF-8, named by the table's rows; the record holds
// them converted to the ANSI code page.
namespace defaults {
inline constexpr const char* kTitle = "7-Zip 自解压文件";
inline constexpr const char* kBeginPrompt = "即将执行 7-Zip 自解压文件，\r\n\r\n希望继续吗？(留空则无提示)";
inline constexpr const char* kExtractPathTitle = "7-Zip 自解压文件";
inline constexpr const char* kExtractPathText = "目标文件夹:";
inline constexpr const char* kExtractTitle = "7-Zip 自解压文件";
inline constexpr const char* kExtractDialogText = "正在解压，请稍候...";
}  // namespace defaults

// What the window shows at start (its tests hold it to this record), so the
// window takes its defaults from here rather than restating them. Throws
// UnrepresentableText when the code page cannot hold a default text.
InstallerSettings DefaultInstallerSettings(const CodePage& page);
InstallerSettings DefaultInstallerSettings();  // in the ANSI code page

}  // namespace tarvelo
