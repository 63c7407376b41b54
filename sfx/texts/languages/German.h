#pragma once
// German. Windows' words: OK, Abbrechen, Ordner, Verknüpfung, extrahieren.
#include "Entry.h"

namespace sfxwords::tables {

inline constexpr Entry kGerman[] = {
    {"None", ""},
    {"Cancelled", "Abgebrochen"},
    {"CannotReadInstaller", "Die Installationsdatei kann nicht gelesen werden"},
    {"NoArchive", "Das Installationsprogramm enthält kein Archiv"},
    {"BlockUnterminated", "Die Konfiguration ist unvollständig (ihre Endmarke fehlt)"},
    {"BadHeader", "Der Header des Archivs ist beschädigt"},
    {"HeaderCrc", "Der Header des Archivs ist beschädigt (CRC-Fehler)"},
    {"UnsupportedVersion", "Nicht unterstützte Version des 7z-Formats"},
    {"UnsupportedStructure", "Nicht unterstützter Aufbau des Archivs (zusätzliche Datenströme)"},
    {"Truncated", "Das Archiv ist unvollständig (abgeschnitten)"},
    {"DamagedData", "Die komprimierten Daten sind beschädigt"},
    {"CrcMismatch", "CRC-Fehler, die Datei ist beschädigt"},
    {"UnsafeName", "Unsicherer Name im Archiv"},
    {"NameClash", "Zwei Einträge des Archivs wären dieselbe Datei (Namen, die sich nur in der Groß-/Kleinschreibung "
                  "unterscheiden oder doppelt vorkommen)"},
    {"UnsupportedMethod", "Nicht unterstützte Komprimierungsmethode"},
    {"Encrypted", "Das Archiv ist verschlüsselt (7zAES); verschlüsselte Archive werden nicht unterstützt"},
    {"EncryptedHeader", "Die Dateiliste des Archivs ist verschlüsselt (7zAES); verschlüsselte Archive werden nicht "
                        "unterstützt"},
    {"OutOfMemory", "Nicht genügend Arbeitsspeicher zum Extrahieren"},
    {"LinkInTarget", "Der Zielordner enthält einen Link (symbolische Verknüpfung, Verzeichnisverbindung oder "
                     "Bereitstellungspunkt); darüber wird nichts geschrieben"},
    {"CannotCreateFolder", "Der Ordner kann nicht erstellt werden"},
    {"CannotCreateFile", "Die Datei kann nicht erstellt werden"},
    {"CannotWrite", "Die Datei kann nicht geschrieben werden (Datenträger voll oder keine Berechtigung?)"},
    {"CannotSetFolderAttributes", "Zeitstempel und Attribute des Ordners können nicht festgelegt werden"},
    {"CannotStartThread", "Der Thread zum Extrahieren kann nicht gestartet werden"},

    {"None", ""},
    {"Absolute", "absoluter Pfad"},
    {"DotDot", "ein Pfadteil „..“"},
    {"Colon", "ein Laufwerksbuchstabe oder Doppelpunkt"},
    {"BadCharacter", "ein Zeichen, das Windows nicht zulässt"},
    {"TrailingDotOrSpace", "endet mit Punkt oder Leerzeichen oder besteht nur aus Punkten und Leerzeichen"},
    {"DeviceName", "ein reservierter Gerätename"},
    {"TooLong", "Pfad zu lang"},
    {"Empty", "leerer Name"},

    {"Colon", ": "},
    {"Open", " ("},
    {"Close", ")"},
    {"And", " und "},

    {"kHelp",
     "Verwendung: setup [Optionen]\n\n"
     "-y oder /S\n    Unbeaufsichtigt: keine Frage, kein Dialogfeld, kein Statusfenster, keine Meldung\n"
     "-o<Ordner> oder /D=<Ordner>\n    In diesen Ordner installieren (statt in den vorgegebenen; /D= steht am Ende und "
     "darf Leerzeichen enthalten)\n"
     "-?, /? oder -h\n    Diese Hilfe anzeigen\n\n"
     "Exitcodes: 0 fertig, 1 abgebrochen, 2 beschädigtes Installationsprogramm oder ungültiges Argument, 3 Schreiben "
     "nicht möglich, 4 Programm kann nicht gestartet werden"},
    {"kBadSwitch", "Unbekanntes Befehlszeilenargument: "},
    {"kMissingDir", "Nach -o muss ein Ordner folgen."},
    {"kCannotMakeTemp", "Ein temporärer Ordner kann nicht erstellt werden: "},
    {"kCannotStart", "Das Programm kann nicht gestartet werden: "},
    {"kLinkOnTheWay", "Ein Ordner auf dem Weg zum Ziel ist ein Link (symbolische Verknüpfung, Verzeichnisverbindung oder Bereitstellungspunkt); darüber wird nichts geschrieben. Um einen Ordner ausdrücklich zu wählen, geben Sie ihn mit -o an: "},
    {"kUnsafeCommand", "Der Pfad des Programms enthält ein Zeichen, das cmd auswerten würde (%, ! oder \"), oder eines, "
                       "das die ANSI-Codepage in ein Anführungs- oder Trennzeichen umwandelt; es kann daher nicht "
                       "sicher gestartet werden: "},
    {"kUnsafeValue", "Ein in den Befehl eingesetzter Wert enthält ein Zeichen, das cmd auswerten würde (\", %, ! oder "
                     "ein Steuerzeichen), oder eines, das die ANSI-Codepage in ein Anführungs- oder Trennzeichen "
                     "umwandelt; der Befehl kann daher nicht sicher gestartet werden: "},
    {"kCannotLink", "Die Verknüpfung kann nicht erstellt werden: "},
    {"kEmptyPath", "Geben Sie den Ordner ein, in den extrahiert werden soll."},
    {"kBrowseTitle", "Ordner zum Extrahieren auswählen"},
    {"kPathPrompt", "Extrahieren nach:"},
    {"kExtracting", "Dateien werden extrahiert, bitte warten..."},
    {"kOk", "OK"},
    {"kCancel", "Abbrechen"},
    {"kUiFonts", ""},
};

}  // namespace sfxwords::tables
