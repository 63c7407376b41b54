#pragma once
// Dutch. Windows' words: OK, Annuleren, map, snelkoppeling, uitpakken.
#include "Entry.h"

namespace sfxwords::tables {

inline constexpr Entry kDutch[] = {
    {"None", ""},
    {"Cancelled", "Geannuleerd"},
    {"CannotReadInstaller", "Kan het installatiebestand niet lezen"},
    {"NoArchive", "Het installatieprogramma bevat geen archief"},
    {"BlockUnterminated", "De configuratie is onvolledig (de eindmarkering ontbreekt)"},
    {"BadHeader", "De header van het archief is beschadigd"},
    {"HeaderCrc", "De header van het archief is beschadigd (CRC-fout)"},
    {"UnsupportedVersion", "Niet-ondersteunde versie van de 7z-indeling"},
    {"UnsupportedStructure", "Niet-ondersteunde archiefstructuur (extra gegevensstromen)"},
    {"Truncated", "Het archief is onvolledig (afgebroken)"},
    {"DamagedData", "De gecomprimeerde gegevens zijn beschadigd"},
    {"CrcMismatch", "CRC-fout, het bestand is beschadigd"},
    {"UnsafeName", "Onveilige naam in het archief"},
    {"NameClash", "Twee items van het archief zouden hetzelfde bestand worden (namen die alleen in hoofdletters en "
                  "kleine letters verschillen, of herhaald)"},
    {"UnsupportedMethod", "Niet-ondersteunde compressiemethode"},
    {"Encrypted", "Het archief is versleuteld (7zAES); versleutelde archieven worden niet ondersteund"},
    {"EncryptedHeader", "De bestandslijst van het archief is versleuteld (7zAES); versleutelde archieven worden niet "
                        "ondersteund"},
    {"OutOfMemory", "Onvoldoende geheugen om uit te pakken"},
    {"LinkInTarget", "De doelmap bevat een koppeling (symbolische koppeling, junction of koppelpunt); er wordt niets "
                     "via geschreven"},
    {"CannotCreateFolder", "Kan de map niet maken"},
    {"CannotCreateFile", "Kan het bestand niet maken"},
    {"CannotWrite", "Kan het bestand niet schrijven (schijf vol of geen machtiging?)"},
    {"CannotSetFolderAttributes", "Kan de tijden en kenmerken van de map niet instellen"},
    {"CannotStartThread", "Kan de thread voor het uitpakken niet starten"},

    {"None", ""},
    {"Absolute", "absoluut pad"},
    {"DotDot", "een onderdeel \"..\""},
    {"Colon", "een stationsletter of dubbele punt"},
    {"BadCharacter", "een teken dat Windows niet toestaat"},
    {"TrailingDotOrSpace", "eindigt op een punt of spatie, of bestaat alleen uit punten en spaties"},
    {"DeviceName", "een gereserveerde apparaatnaam"},
    {"TooLong", "pad te lang"},
    {"Empty", "lege naam"},

    {"Colon", ": "},
    {"Open", " ("},
    {"Close", ")"},
    {"And", " en "},

    {"kHelp",
     "Gebruik: setup [opties]\n\n"
     "-y of /S\n    Stil: geen vraag, dialoogvenster, voortgangsvenster of bericht\n"
     "-o<map> of /D=<map>\n    In die map installeren (in plaats van de standaardmap; /D= komt als laatste en mag "
     "spaties bevatten)\n"
     "-?, /? of -h\n    Deze Help weergeven\n\n"
     "Afsluitcodes: 0 voltooid, 1 geannuleerd, 2 beschadigd installatieprogramma of ongeldig argument, 3 kan niet "
     "schrijven, 4 kan een programma niet starten"},
    {"kBadSwitch", "Onbekend opdrachtregelargument: "},
    {"kMissingDir", "Na -o moet een map volgen."},
    {"kCannotMakeTemp", "Kan geen tijdelijke map maken: "},
    {"kCannotStart", "Kan het programma niet starten: "},
    {"kLinkOnTheWay", "Een map op de weg naar het doel is een koppeling (symbolische koppeling, junction of koppelpunt); er wordt niets via geschreven. Geef een map expliciet op met -o om hem te kiezen: "},
    {"kUnsafeCommand", "Het pad van het programma bevat een teken dat cmd zou interpreteren (%, ! of \") of een teken "
                       "dat de ANSI-codetabel in een aanhalingsteken of scheidingsteken verandert, dus kan het niet "
                       "veilig worden gestart: "},
    {"kUnsafeValue", "Een waarde die in de opdracht is ingevuld, bevat een teken dat cmd zou interpreteren (\", %, ! "
                     "of een stuurteken) of een teken dat de ANSI-codetabel in een aanhalingsteken of scheidingsteken "
                     "verandert, dus kan de opdracht niet veilig worden gestart: "},
    {"kCannotLink", "Kan de snelkoppeling niet maken: "},
    {"kEmptyPath", "Voer de map in waarin u wilt uitpakken."},
    {"kBrowseTitle", "Kies de map waarin u wilt uitpakken"},
    {"kPathPrompt", "Uitpakken naar:"},
    {"kExtracting", "Bestanden worden uitgepakt, even geduld..."},
    {"kOk", "OK"},
    {"kCancel", "Annuleren"},
    {"kUiFonts", ""},
};

}  // namespace sfxwords::tables
