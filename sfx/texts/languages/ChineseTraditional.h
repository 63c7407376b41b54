#pragma once
// Traditional Chinese (Taiwan, Hong Kong, Macao). Windows' words: 確定, 取消,
// 資料夾, 檔案, 捷徑, 解壓縮; full-width punctuation as the Simplified table.
#include "Entry.h"

namespace sfxwords::tables {

inline constexpr Entry kChineseTraditional[] = {
    {"None", ""},
    {"Cancelled", "已取消"},
    {"CannotReadInstaller", "無法讀取安裝檔案"},
    {"NoArchive", "找不到安裝程式中的壓縮資料"},
    {"BlockUnterminated", "設定資訊不完整（缺少結束標記）"},
    {"BadHeader", "壓縮檔標頭已損毀"},
    {"HeaderCrc", "壓縮檔標頭已損毀（CRC 檢查失敗）"},
    {"UnsupportedVersion", "不支援的 7z 格式版本"},
    {"UnsupportedStructure", "不支援的壓縮檔結構（附加資料流）"},
    {"Truncated", "壓縮檔不完整（檔案被截斷）"},
    {"DamagedData", "壓縮資料已損毀"},
    {"CrcMismatch", "CRC 檢查失敗，檔案已損毀"},
    {"UnsafeName", "壓縮檔中的檔案名稱不安全"},
    {"NameClash", "壓縮檔中有兩個項目會寫入同一個檔案（名稱僅大小寫不同或重複）"},
    {"UnsupportedMethod", "不支援的壓縮方法"},
    {"Encrypted", "壓縮檔已加密（7zAES），不支援加密的壓縮檔"},
    {"EncryptedHeader", "壓縮檔的檔案清單已加密（7zAES），不支援加密的壓縮檔"},
    {"OutOfMemory", "記憶體不足，無法解壓縮"},
    {"LinkInTarget", "目的地資料夾中已有連結（符號連結、連接點或掛接點），不會經由它寫入"},
    {"CannotCreateFolder", "無法建立資料夾"},
    {"CannotCreateFile", "無法建立檔案"},
    {"CannotWrite", "無法寫入檔案（磁碟已滿或沒有權限？）"},
    {"CannotSetFolderAttributes", "無法設定資料夾的時間與屬性"},
    {"CannotStartThread", "無法啟動解壓縮執行緒"},

    {"None", ""},
    {"Absolute", "絕對路徑"},
    {"DotDot", "含有「..」上層目錄"},
    {"Colon", "含有磁碟機代號或冒號"},
    {"BadCharacter", "含有 Windows 不允許的字元"},
    {"TrailingDotOrSpace", "以句點或空格結尾，或只由句點和空格組成"},
    {"DeviceName", "是保留的裝置名稱"},
    {"TooLong", "路徑過長"},
    {"Empty", "名稱為空"},

    {"Colon", "："},
    {"Open", "（"},
    {"Close", "）"},
    {"And", " 與 "},

    {"kHelp",
     "用法：安裝程式 [選項]\n\n"
     "-y 或 /S\n    無訊息安裝：不提問，不顯示對話方塊、進度視窗或任何訊息\n"
     "-o<資料夾> 或 /D=<資料夾>\n    安裝到指定資料夾（取代預設位置；/D= 須放在最後，可含空格）\n"
     "-?、/? 或 -h\n    顯示本說明\n\n"
     "結束代碼：0 完成，1 已取消，2 安裝程式損毀或參數錯誤，3 無法寫入，4 無法啟動程式"},
    {"kBadSwitch", "無法辨識的命令列參數："},
    {"kMissingDir", "參數 -o 後缺少資料夾。"},
    {"kCannotMakeTemp", "無法建立暫存資料夾："},
    {"kCannotStart", "無法啟動程式："},
    {"kLinkOnTheWay", "通往目的地資料夾的路徑上有連結（符號連結、連接點或掛接點），不會經由它寫入；要明確選擇資料夾，請用 -o 指定："},
    {"kUnsafeCommand", "程式路徑中含有 cmd 會解譯的字元（%、! 或 \"），或在 ANSI 字碼頁中會變成引號或分隔符號的字元，"
                       "無法安全地啟動："},
    {"kUnsafeValue", "命令中展開的值含有 cmd 會解譯的字元（\"、%、! 或控制字元），或在 ANSI 字碼頁中會變成引號或分隔"
                     "符號的字元，無法安全地啟動："},
    {"kCannotLink", "無法建立捷徑："},
    {"kEmptyPath", "請輸入要解壓縮到的資料夾。"},
    {"kBrowseTitle", "選擇要解壓縮到的資料夾"},
    {"kPathPrompt", "解壓縮到："},
    {"kExtracting", "正在解壓縮檔案，請稍候……"},
    {"kOk", "確定"},
    {"kCancel", "取消"},
    {"kUiFonts", "Microsoft JhengHei UI,Microsoft JhengHei"},
};

}  // namespace sfxwords::tables
