#pragma once
// Polish. Windows' words: OK, Anuluj, folder, skrót, wyodrębnij.
#include "Entry.h"

namespace sfxwords::tables {

inline constexpr Entry kPolish[] = {
    {"None", ""},
    {"Cancelled", "Anulowano"},
    {"CannotReadInstaller", "Nie można odczytać pliku instalatora"},
    {"NoArchive", "Instalator nie zawiera archiwum"},
    {"BlockUnterminated", "Konfiguracja jest niekompletna (brak znacznika końca)"},
    {"BadHeader", "Nagłówek archiwum jest uszkodzony"},
    {"HeaderCrc", "Nagłówek archiwum jest uszkodzony (błąd CRC)"},
    {"UnsupportedVersion", "Nieobsługiwana wersja formatu 7z"},
    {"UnsupportedStructure", "Nieobsługiwana struktura archiwum (dodatkowe strumienie)"},
    {"Truncated", "Archiwum jest niekompletne (obcięte)"},
    {"DamagedData", "Skompresowane dane są uszkodzone"},
    {"CrcMismatch", "Błąd CRC, plik jest uszkodzony"},
    {"UnsafeName", "Niebezpieczna nazwa w archiwum"},
    {"NameClash", "Dwa elementy archiwum byłyby tym samym plikiem (nazwy różniące się tylko wielkością liter lub "
                  "powtórzone)"},
    {"UnsupportedMethod", "Nieobsługiwana metoda kompresji"},
    {"Encrypted", "Archiwum jest zaszyfrowane (7zAES); zaszyfrowane archiwa nie są obsługiwane"},
    {"EncryptedHeader", "Lista plików archiwum jest zaszyfrowana (7zAES); zaszyfrowane archiwa nie są obsługiwane"},
    {"OutOfMemory", "Za mało pamięci, aby wyodrębnić pliki"},
    {"LinkInTarget", "Folder docelowy zawiera łącze (łącze symboliczne, połączenie lub punkt instalacji); nic nie jest "
                     "przez nie zapisywane"},
    {"CannotCreateFolder", "Nie można utworzyć folderu"},
    {"CannotCreateFile", "Nie można utworzyć pliku"},
    {"CannotWrite", "Nie można zapisać pliku (dysk pełny lub brak uprawnień?)"},
    {"CannotSetFolderAttributes", "Nie można ustawić dat i atrybutów folderu"},
    {"CannotStartThread", "Nie można uruchomić wątku wyodrębniania"},

    {"None", ""},
    {"Absolute", "ścieżka bezwzględna"},
    {"DotDot", "składnik „..”"},
    {"Colon", "litera dysku lub dwukropek"},
    {"BadCharacter", "znak niedozwolony w systemie Windows"},
    {"TrailingDotOrSpace", "kończy się kropką lub spacją albo składa się tylko z kropek i spacji"},
    {"DeviceName", "zarezerwowana nazwa urządzenia"},
    {"TooLong", "za długa ścieżka"},
    {"Empty", "pusta nazwa"},

    {"Colon", ": "},
    {"Open", " ("},
    {"Close", ")"},
    {"And", " i "},

    {"kHelp",
     "Użycie: setup [opcje]\n\n"
     "-y lub /S\n    Tryb cichy: bez pytań, okien dialogowych, okna postępu i komunikatów\n"
     "-o<folder> lub /D=<folder>\n    Zainstaluj w tym folderze (zamiast domyślnego; /D= musi być ostatnie i może "
     "zawierać spacje)\n"
     "-?, /? lub -h\n    Pokaż tę pomoc\n\n"
     "Kody zakończenia: 0 gotowe, 1 anulowano, 2 uszkodzony instalator lub błędny argument, 3 nie można zapisać, "
     "4 nie można uruchomić programu"},
    {"kBadSwitch", "Nieznany argument wiersza polecenia: "},
    {"kMissingDir", "Po -o musi następować folder."},
    {"kCannotMakeTemp", "Nie można utworzyć folderu tymczasowego: "},
    {"kCannotStart", "Nie można uruchomić programu: "},
    {"kLinkOnTheWay", "Folder na ścieżce do miejsca docelowego jest łączem (łącze symboliczne, połączenie lub punkt instalacji); nic nie jest przez nie zapisywane. Aby jawnie wybrać folder, podaj go za pomocą -o: "},
    {"kUnsafeCommand", "Ścieżka programu zawiera znak, który cmd by zinterpretował (%, ! lub \"), albo znak, który "
                       "strona kodowa ANSI zamienia w cudzysłów lub separator, więc nie można go bezpiecznie "
                       "uruchomić: "},
    {"kUnsafeValue", "Wartość wstawiona do polecenia zawiera znak, który cmd by zinterpretował (\", %, ! lub znak "
                     "sterujący), albo znak, który strona kodowa ANSI zamienia w cudzysłów lub separator, więc nie "
                     "można bezpiecznie uruchomić polecenia: "},
    {"kCannotLink", "Nie można utworzyć skrótu: "},
    {"kEmptyPath", "Wprowadź folder, do którego mają zostać wyodrębnione pliki."},
    {"kBrowseTitle", "Wybierz folder, do którego mają zostać wyodrębnione pliki"},
    {"kPathPrompt", "Wyodrębnij do:"},
    {"kExtracting", "Trwa wyodrębnianie plików, czekaj..."},
    {"kOk", "OK"},
    {"kCancel", "Anuluj"},
    {"kUiFonts", ""},
};

}  // namespace sfxwords::tables
