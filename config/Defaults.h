#pragma once
// The values the main window shows at start; the command-line front-end takes
// them for every field a settings file leaves out.
#include "config/CodePage.h"
#include "config/InstallerSettings.h"

namespace tarvelo {

// UTF-8 forms of the default texts (the rows of SettingsFields.h name them);
// the window shows these, the record holds them converted to the ANSI code page.
namespace defaults {
inline constexpr const char* kTitle = "7-Zip 自解压文件";
inline constexpr const char* kBeginPrompt = "即将执行 7-Zip 自解压文件，\r\n\r\n希望继续吗？(留空则无提示)";
inline constexpr const char* kExtractPathTitle = "7-Zip 自解压文件";
inline constexpr const char* kExtractPathText = "目标文件夹:";
inline constexpr const char* kExtractTitle = "7-Zip 自解压文件";
inline constexpr const char* kExtractDialogText = "正在解压，请稍候...";
}  // namespace defaults

// Throws UnrepresentableText when the code page cannot hold a default text.
InstallerSettings DefaultInstallerSettings(const CodePage& page);
InstallerSettings DefaultInstallerSettings();  // in the ANSI code page

}  // namespace tarvelo
