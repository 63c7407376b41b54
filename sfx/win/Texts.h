#pragma once
// The module's built-in texts, Simplified Chinese like the rest of the product.
namespace sfx::text {

inline constexpr const wchar_t kDefaultTitle[] = L"Tarvelo";
inline constexpr const wchar_t kHelp[] =
    L"用法：安装程序 [选项]\n\n"
    L"-y 或 /S\t静默安装：不提问，不显示对话框、进度窗口或任何消息\n"
    L"-o<文件夹> 或 /D=<文件夹>\t安装到指定文件夹（代替默认位置；/D= 须放在最后，可含空格）\n"
    L"-?、/? 或 -h\t显示本帮助\n"
    L"--tarvelo-elevated=<文件夹>\t仅供内部使用：安装程序以管理员身份重新启动自己时传递已选定的文件夹\n\n"
    L"退出代码：0 完成，1 已取消，2 安装程序损坏或参数错误，3 无法写入，4 无法启动程序";
inline constexpr const wchar_t kBadSwitch[] = L"无法识别的命令行参数：";
inline constexpr const wchar_t kMissingDir[] = L"参数 -o 后缺少文件夹。";
inline constexpr const wchar_t kCannotReadSelf[] = L"无法读取安装程序文件：";
inline constexpr const wchar_t kCannotMakeFolder[] = L"无法创建文件夹：";
inline constexpr const wchar_t kCannotMakeTemp[] = L"无法创建临时文件夹：";
inline constexpr const wchar_t kCannotStart[] = L"无法启动程序：";
inline constexpr const wchar_t kUnsafeCommand[] = L"脚本路径中含有 cmd 会解释的字符（%、! 或 \"），不能安全地启动：";
inline constexpr const wchar_t kUnsafeValue[] = L"命令中展开的值含有 cmd 会解释的字符（\"、% 或 !），不能安全地启动：";
inline constexpr const wchar_t kCannotLink[] = L"无法创建快捷方式：";
inline constexpr const wchar_t kEmptyPath[] = L"请输入要解压到的文件夹。";
inline constexpr const wchar_t kBrowseTitle[] = L"选择要解压到的文件夹";
inline constexpr const wchar_t kPathPrompt[] = L"解压到：";
inline constexpr const wchar_t kExtracting[] = L"正在解压文件，请稍候……";
inline constexpr const wchar_t kCancel[] = L"取消";
inline constexpr const wchar_t kOutOfMemory[] = L"内存不足。";
inline constexpr const wchar_t kCannotThread[] = L"无法启动解压线程。";

}  // namespace sfx::text
