#pragma once
// Japanese. Windows' words: OK, キャンセル, フォルダー, ショートカット, 展開.
#include "Entry.h"

namespace sfxwords::tables {

inline constexpr Entry kJapanese[] = {
    {"None", ""},
    {"Cancelled", "キャンセルされました"},
    {"CannotReadInstaller", "インストーラー ファイルを読み取れません"},
    {"NoArchive", "インストーラーにアーカイブが含まれていません"},
    {"BlockUnterminated", "構成が不完全です (終了マーカーがありません)"},
    {"BadHeader", "アーカイブのヘッダーが壊れています"},
    {"HeaderCrc", "アーカイブのヘッダーが壊れています (CRC エラー)"},
    {"UnsupportedVersion", "サポートされていない 7z 形式のバージョンです"},
    {"UnsupportedStructure", "サポートされていないアーカイブ構造です (追加のストリーム)"},
    {"Truncated", "アーカイブが不完全です (途中で切れています)"},
    {"DamagedData", "圧縮データが壊れています"},
    {"CrcMismatch", "CRC エラー、ファイルが壊れています"},
    {"UnsafeName", "アーカイブに安全でない名前があります"},
    {"NameClash", "アーカイブの二つの項目が同じファイルになります (大文字と小文字だけが違う名前、または重複した名前)"},
    {"UnsupportedMethod", "サポートされていない圧縮方式です"},
    {"Encrypted", "アーカイブは暗号化されています (7zAES)。暗号化されたアーカイブはサポートされていません"},
    {"EncryptedHeader", "アーカイブのファイル一覧は暗号化されています (7zAES)。暗号化されたアーカイブはサポートされていません"},
    {"OutOfMemory", "展開に必要なメモリが不足しています"},
    {"LinkInTarget", "展開先フォルダーにリンク (シンボリック リンク、ジャンクション、マウント ポイント) があります。"
                     "リンクを経由しては何も書き込みません"},
    {"CannotCreateFolder", "フォルダーを作成できません"},
    {"CannotCreateFile", "ファイルを作成できません"},
    {"CannotWrite", "ファイルに書き込めません (ディスクがいっぱいか、アクセス許可がありません)"},
    {"CannotSetFolderAttributes", "フォルダーの日時と属性を設定できません"},
    {"CannotStartThread", "展開スレッドを開始できません"},

    {"None", ""},
    {"Absolute", "絶対パス"},
    {"DotDot", "\"..\" を含む"},
    {"Colon", "ドライブ文字またはコロンを含む"},
    {"BadCharacter", "Windows で使えない文字を含む"},
    {"TrailingDotOrSpace", "ピリオドか空白で終わる、またはピリオドと空白だけ"},
    {"DeviceName", "予約されたデバイス名"},
    {"TooLong", "パスが長すぎる"},
    {"Empty", "名前が空"},

    {"Colon", ": "},
    {"Open", " ("},
    {"Close", ")"},
    {"And", " と "},

    {"kHelp",
     "使用法: setup [オプション]\n\n"
     "-y または /S\n    サイレント: 質問、ダイアログ、進行状況ウィンドウ、メッセージを表示しません\n"
     "-o<フォルダー> または /D=<フォルダー>\n    指定したフォルダーにインストールします (既定の場所の代わりに。"
     "/D= は最後に置き、空白を含めることができます)\n"
     "-?、/? または -h\n    このヘルプを表示します\n\n"
     "終了コード: 0 完了、1 キャンセル、2 インストーラーの破損または引数の誤り、3 書き込み不可、4 プログラムを開始できない"},
    {"kBadSwitch", "不明なコマンド ライン引数です: "},
    {"kMissingDir", "-o の後にはフォルダーを指定してください。"},
    {"kCannotMakeTemp", "一時フォルダーを作成できません: "},
    {"kCannotStart", "プログラムを開始できません: "},
    {"kLinkOnTheWay", "展開先までのパスにあるフォルダーがリンク (シンボリック リンク、ジャンクション、マウント ポイント) です。リンクを経由しては何も書き込みません。フォルダーを明示的に選ぶには -o で指定してください: "},
    {"kUnsafeCommand", "プログラムのパスに、cmd が解釈する文字 (%、! または \")、または ANSI コード ページで"
                       "引用符や区切り文字に変わる文字が含まれているため、安全に開始できません: "},
    {"kUnsafeValue", "コマンドに展開された値に、cmd が解釈する文字 (\"、%、! または制御文字)、または ANSI コード "
                     "ページで引用符や区切り文字に変わる文字が含まれているため、安全に開始できません: "},
    {"kCannotLink", "ショートカットを作成できません: "},
    {"kEmptyPath", "展開先のフォルダーを入力してください。"},
    {"kBrowseTitle", "展開先のフォルダーを選択してください"},
    {"kPathPrompt", "展開先:"},
    {"kExtracting", "ファイルを展開しています。しばらくお待ちください..."},
    {"kOk", "OK"},
    {"kCancel", "キャンセル"},
    {"kUiFonts", "Yu Gothic UI,Meiryo UI"},
};

}  // namespace sfxwords::tables
