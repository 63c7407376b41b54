#include "output/Sentences.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace tarvelo {
namespace {

struct ErrnoWords {
  int err;
  const char* chinese;
};
// The codes a file, a folder or a helper program can meet here.
constexpr ErrnoWords kErrnoWords[] = {
    {EPERM, "不允许这项操作"},
    {ENOENT, "文件或文件夹不存在"},
    {EIO, "读写设备时出错"},
    {ENXIO, "设备不存在或未连接"},
    {E2BIG, "参数太长"},
    {EBADF, "文件句柄无效"},
    {EAGAIN, "资源暂时不可用"},
    {ENOMEM, "内存不足"},
    {EACCES, "没有权限"},
    {EFAULT, "地址无效"},
    {EBUSY, "设备或资源正忙"},
    {EEXIST, "文件已存在"},
    {EXDEV, "不能跨文件系统移动"},
    {ENODEV, "设备不存在"},
    {ENOTDIR, "路径中的一部分不是文件夹"},
    {EISDIR, "这是一个文件夹"},
    {EINVAL, "参数无效"},
    {ENFILE, "系统打开的文件太多"},
    {EMFILE, "打开的文件太多"},
    {ETXTBSY, "文件正在运行，无法写入"},
    {EFBIG, "文件太大"},
    {ENOSPC, "磁盘空间不足"},
    {ESPIPE, "不能在其中定位"},
    {EROFS, "文件系统只读"},
    {EMLINK, "链接太多"},
    {EPIPE, "管道已断开"},
    {ENAMETOOLONG, "文件名太长"},
    {ENOTEMPTY, "文件夹不是空的"},
    {ELOOP, "符号链接层数太多或形成循环"},
    {EDQUOT, "超出磁盘配额"},
    {ESTALE, "网络文件句柄已失效"},
    {ETIMEDOUT, "连接超时"},
    {ECONNREFUSED, "连接被拒绝"},
    {EOVERFLOW, "数值超出范围"},
    {EINTR, "操作被中断"},
    {ENOSYS, "系统不支持这项功能"},
    {EOPNOTSUPP, "不支持这项操作"},
};

}  // namespace

std::string Say(Language language, std::string_view english, std::string_view chinese,
                std::initializer_list<std::string> args) {
  const std::string_view pattern = language == Language::Chinese ? chinese : english;
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '1');
      if (n < args.size()) {
        out += *(args.begin() + n);
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string SystemWords(Language language, int err) {
  if (language == Language::English) return std::strerror(err);
  for (const ErrnoWords& w : kErrnoWords)
    if (w.err == err) return w.chinese;
  return "系统错误 " + std::to_string(err);
}

std::string FileTypeWords(Language language, unsigned type) {
  const bool zh = language == Language::Chinese;
  switch (type & S_IFMT) {
    case S_IFDIR:
      return zh ? "文件夹" : "a folder";
    case S_IFIFO:
      return zh ? "命名管道 (FIFO)" : "a FIFO";
    case S_IFCHR:
    case S_IFBLK:
      return zh ? "设备" : "a device";
    case S_IFSOCK:
      return zh ? "套接字" : "a socket";
    default:
      return zh ? "特殊文件" : "something else";
  }
}

}  // namespace tarvelo
