#pragma once
// Korean. Windows' words: 확인, 취소, 폴더, 바로 가기, 압축 풀기.
#include "Entry.h"

namespace sfxwords::tables {

inline constexpr Entry kKorean[] = {
    {"None", ""},
    {"Cancelled", "취소됨"},
    {"CannotReadInstaller", "설치 파일을 읽을 수 없습니다"},
    {"NoArchive", "설치 프로그램에 압축 파일이 없습니다"},
    {"BlockUnterminated", "구성이 완전하지 않습니다(끝 표시가 없음)"},
    {"BadHeader", "압축 파일의 헤더가 손상되었습니다"},
    {"HeaderCrc", "압축 파일의 헤더가 손상되었습니다(CRC 오류)"},
    {"UnsupportedVersion", "지원되지 않는 7z 형식 버전입니다"},
    {"UnsupportedStructure", "지원되지 않는 압축 파일 구조입니다(추가 스트림)"},
    {"Truncated", "압축 파일이 완전하지 않습니다(잘림)"},
    {"DamagedData", "압축된 데이터가 손상되었습니다"},
    {"CrcMismatch", "CRC 오류, 파일이 손상되었습니다"},
    {"UnsafeName", "압축 파일에 안전하지 않은 이름이 있습니다"},
    {"NameClash", "압축 파일의 두 항목이 같은 파일이 됩니다(대/소문자만 다르거나 반복되는 이름)"},
    {"UnsupportedMethod", "지원되지 않는 압축 방법입니다"},
    {"Encrypted", "압축 파일이 암호화되어 있습니다(7zAES). 암호화된 압축 파일은 지원되지 않습니다"},
    {"EncryptedHeader", "압축 파일의 파일 목록이 암호화되어 있습니다(7zAES). 암호화된 압축 파일은 지원되지 않습니다"},
    {"OutOfMemory", "압축을 풀 메모리가 부족합니다"},
    {"LinkInTarget", "대상 폴더에 링크(기호화된 링크, 연결 지점 또는 탑재 지점)가 있습니다. 링크를 통해서는 아무것도 "
                     "쓰지 않습니다"},
    {"CannotCreateFolder", "폴더를 만들 수 없습니다"},
    {"CannotCreateFile", "파일을 만들 수 없습니다"},
    {"CannotWrite", "파일을 쓸 수 없습니다(디스크가 꽉 찼거나 권한이 없습니까?)"},
    {"CannotSetFolderAttributes", "폴더의 날짜와 특성을 설정할 수 없습니다"},
    {"CannotStartThread", "압축 풀기 스레드를 시작할 수 없습니다"},

    {"None", ""},
    {"Absolute", "절대 경로"},
    {"DotDot", "\"..\" 구성 요소"},
    {"Colon", "드라이브 문자 또는 콜론"},
    {"BadCharacter", "Windows에서 허용하지 않는 문자"},
    {"TrailingDotOrSpace", "마침표나 공백으로 끝나거나 마침표와 공백만으로 이루어짐"},
    {"DeviceName", "예약된 장치 이름"},
    {"TooLong", "경로가 너무 김"},
    {"Empty", "빈 이름"},

    {"Colon", ": "},
    {"Open", "("},
    {"Close", ")"},
    {"And", ", "},

    {"kHelp",
     "사용법: setup [옵션]\n\n"
     "-y 또는 /S\n    자동: 질문, 대화 상자, 진행률 창, 메시지를 표시하지 않음\n"
     "-o<폴더> 또는 /D=<폴더>\n    지정한 폴더에 설치(기본 위치 대신. /D=는 맨 마지막에 오며 공백을 포함할 수 있음)\n"
     "-?, /? 또는 -h\n    이 도움말 표시\n\n"
     "종료 코드: 0 완료, 1 취소됨, 2 설치 프로그램 손상 또는 잘못된 인수, 3 쓸 수 없음, 4 프로그램을 시작할 수 없음"},
    {"kBadSwitch", "알 수 없는 명령줄 인수: "},
    {"kMissingDir", "-o 뒤에는 폴더를 지정해야 합니다."},
    {"kCannotMakeTemp", "임시 폴더를 만들 수 없습니다: "},
    {"kCannotStart", "프로그램을 시작할 수 없습니다: "},
    {"kLinkOnTheWay", "대상까지의 경로에 있는 폴더가 링크(기호화된 링크, 연결 지점 또는 탑재 지점)입니다. 링크를 통해서는 아무것도 쓰지 않습니다. 폴더를 직접 선택하려면 -o로 지정하십시오: "},
    {"kUnsafeCommand", "프로그램 경로에 cmd가 해석하는 문자(%, ! 또는 \") 또는 ANSI 코드 페이지에서 따옴표나 구분 "
                       "기호로 바뀌는 문자가 있어 안전하게 시작할 수 없습니다: "},
    {"kUnsafeValue", "명령에 대입된 값에 cmd가 해석하는 문자(\", %, ! 또는 제어 문자) 또는 ANSI 코드 페이지에서 "
                     "따옴표나 구분 기호로 바뀌는 문자가 있어 안전하게 시작할 수 없습니다: "},
    {"kCannotLink", "바로 가기를 만들 수 없습니다: "},
    {"kEmptyPath", "압축을 풀 폴더를 입력하십시오."},
    {"kBrowseTitle", "압축을 풀 폴더 선택"},
    {"kPathPrompt", "압축을 풀 위치:"},
    {"kExtracting", "파일 압축을 푸는 중입니다. 잠시 기다려 주십시오..."},
    {"kOk", "확인"},
    {"kCancel", "취소"},
    {"kUiFonts", "Malgun Gothic"},
};

}  // namespace sfxwords::tables
