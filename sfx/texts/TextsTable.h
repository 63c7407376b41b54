#pragma once
// The module's own texts as one X-macro table, without Windows headers, so
// that the build's packing tool reads the same table the module's ids come from.

// One line a text: its name, Chinese, English.
#define SFX_TEXTS(X)                                                                                               \
  X(kHelp,                                                                                                         \
    "用法：安装程序 [选项]\n\n"                                                                                    \
    "-y 或 /S\n    静默安装：不提问，不显示对话框、进度窗口或任何消息\n"                                           \
    "-o<文件夹> 或 /D=<文件夹>\n    安装到指定文件夹（代替默认位置；/D= 须放在最后，可含空格）\n"                  \
    "-?、/? 或 -h\n    显示本帮助\n\n"                                                                             \
    "退出代码：0 完成，1 已取消，2 安装程序损坏或参数错误，3 无法写入，4 无法启动程序",                            \
    "Usage: setup [options]\n\n"                                                                                   \
    "-y or /S\n    Silent: no question, dialog, progress window or message\n"                                      \
    "-o<folder> or /D=<folder>\n    Install into that folder (instead of the default; /D= comes last and may hold spaces)\n" \
    "-?, /? or -h\n    Show this help\n\n"                                                                         \
    "Exit codes: 0 done, 1 cancelled, 2 damaged installer or bad argument, 3 cannot write, 4 cannot start a program") \
  X(kBadSwitch, "无法识别的命令行参数：", "Unknown command-line argument: ")                                       \
  X(kMissingDir, "参数 -o 后缺少文件夹。", "A folder must follow -o.")                                             \
  X(kCannotMakeTemp, "无法创建临时文件夹：", "Cannot create a temporary folder: ")                                 \
  X(kCannotStart, "无法启动程序：", "Cannot start the program: ")                                                  \
  X(kLinkOnTheWay, "通往目标文件夹的路径上有链接（符号链接、联接或挂载点），不会经由它写入；要明确选择文件夹，请用 -o 指定：", \
    "A folder on the way to the target is a link (symbolic link, junction or mount point); nothing is written through it. To choose a folder explicitly, name it with -o: ") \
  X(kUnsafeCommand, "程序路径中含有 cmd 会解释的字符（%、! 或 \"），或在 ANSI 代码页中会变成引号或分隔符的字符，不能安全地启动：", \
    "The program's path holds a character cmd would interpret (%, ! or \") or one the ANSI code page turns into a quote or separator, so it cannot start safely: ") \
  X(kUnsafeValue, "命令中展开的值含有 cmd 会解释的字符（\"、%、! 或控制字符），或在 ANSI 代码页中会变成引号或分隔符的字符，不能安全地启动：", \
    "A value expanded into the command holds a character cmd would interpret (\", %, ! or a control character) or one the ANSI code page turns into a quote or separator, so it cannot start safely: ") \
  X(kCannotLink, "无法创建快捷方式：", "Cannot create the shortcut: ")                                             \
  X(kEmptyPath, "请输入要解压到的文件夹。", "Please enter the folder to extract to.")                              \
  X(kBrowseTitle, "选择要解压到的文件夹", "Choose the folder to extract to")                                       \
  X(kPathPrompt, "解压到：", "Extract to:")                                                                        \
  X(kExtracting, "正在解压文件，请稍候……", "Extracting files, please wait...")                                     \
  X(kOk, "确定", "OK")                                                                                             \
  X(kCancel, "取消", "Cancel")                                                                                     \
  /* Not a text: the faces of the UI fonts the language's script wants, the best first, split by commas; */     \
  /* empty where the system's message font serves. */                                                            \
  X(kUiFonts, "Microsoft YaHei UI,Microsoft YaHei", "")
