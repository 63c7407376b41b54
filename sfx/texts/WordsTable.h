#pragma once
// The words for the core's codes, one X-macro table per enum: the plain
// strings of the native tools and the packed blob of the module both come
// from here.

// One line a code: its name, Chinese, English. In the enums' order (Words.cpp checks).
#define SFX_PROBLEM_WORDS(X)                                                                              \
  X(None, "", "")                                                                                         \
  X(Cancelled, "已取消", "Cancelled")                                                                     \
  X(CannotReadInstaller, "无法读取安装文件", "Cannot read the installer file")                            \
  X(NoArchive, "找不到安装包中的压缩数据", "The installer holds no archive")                              \
  X(BlockUnterminated, "配置信息不完整（缺少结束标记）",                                                  \
    "The configuration is incomplete (its end marker is missing)")                                        \
  X(BadHeader, "压缩包头部已损坏", "The archive's header is damaged")                                     \
  X(HeaderCrc, "压缩包头部已损坏（CRC 校验失败）", "The archive's header is damaged (CRC mismatch)")      \
  X(UnsupportedVersion, "不支持的 7z 格式版本", "Unsupported version of the 7z format")                   \
  X(UnsupportedStructure, "不支持的压缩包结构（附加数据流）",                                             \
    "Unsupported archive structure (additional streams)")                                                 \
  X(Truncated, "压缩包不完整（文件被截断）", "The archive is incomplete (cut short)")                     \
  X(DamagedData, "压缩数据已损坏", "The compressed data is damaged")                                      \
  X(CrcMismatch, "CRC 校验失败，文件已损坏", "CRC mismatch, the file is damaged")                         \
  X(UnsafeName, "压缩包中的文件名不安全", "Unsafe name in the archive")                                   \
  X(NameClash, "压缩包中有两个项目会写到同一个文件（名称仅大小写不同或重复）",                            \
    "Two entries of the archive would be the same file (names that differ only in case, or repeat)")      \
  X(UnsupportedMethod, "不支持的压缩方法", "Unsupported compression method")                              \
  X(Encrypted, "安装包已加密（7zAES），不支持加密的压缩包",                                               \
    "The archive is encrypted (7zAES); encrypted archives are not supported")                             \
  X(EncryptedHeader, "安装包的文件列表已加密（7zAES），不支持加密的压缩包",                               \
    "The archive's file list is encrypted (7zAES); encrypted archives are not supported")                 \
  X(OutOfMemory, "内存不足，无法解压", "Not enough memory to extract")                                    \
  X(LinkInTarget, "目标文件夹中已有链接（符号链接、联接或挂载点），不会经由它写入",                       \
    "The target folder holds a link (symbolic link, junction or mount point); nothing is written through it") \
  X(CannotCreateFolder, "无法创建文件夹", "Cannot create the folder")                                     \
  X(CannotCreateFile, "无法创建文件", "Cannot create the file")                                           \
  X(CannotWrite, "无法写入文件（磁盘已满或没有权限？）", "Cannot write the file (disk full or no permission?)") \
  X(CannotSetFolderAttributes, "无法设置文件夹属性", "Cannot set the folder's times and attributes")      \
  X(CannotStartThread, "无法启动解压线程", "Cannot start the extraction thread")

#define SFX_RULE_WORDS(X)                                                                          \
  X(None, "", "")                                                                                  \
  X(Absolute, "绝对路径", "absolute path")                                                         \
  X(DotDot, "含有“..”上级目录", "a \"..\" component")                                              \
  X(Colon, "含有盘符或冒号", "a drive letter or colon")                                            \
  X(BadCharacter, "含有 Windows 不允许的字符", "a character Windows does not allow")               \
  X(TrailingDotOrSpace, "以点或空格结尾，或只由点和空格组成", "ends in a dot or space, or only dots and spaces") \
  X(DeviceName, "是保留的设备名", "a reserved device name")                                        \
  X(TooLong, "路径过长", "path too long")                                                          \
  X(Empty, "名称为空", "empty name")

// After the codes' words: the pieces a sentence is joined with.
#define SFX_GLUE_WORDS(X) \
  X(Colon, "：", ": ")     \
  X(Open, "（", " (")      \
  X(Close, "）", ")")      \
  X(And, " 与 ", " and ")
