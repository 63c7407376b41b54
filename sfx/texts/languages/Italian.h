#pragma once
// Italian. Windows' words: OK, Annulla, cartella, collegamento, estrai.
#include "Entry.h"

namespace sfxwords::tables {

inline constexpr Entry kItalian[] = {
    {"None", ""},
    {"Cancelled", "Annullato"},
    {"CannotReadInstaller", "Impossibile leggere il file del programma di installazione"},
    {"NoArchive", "Il programma di installazione non contiene alcun archivio"},
    {"BlockUnterminated", "La configurazione è incompleta (manca il marcatore di fine)"},
    {"BadHeader", "L'intestazione dell'archivio è danneggiata"},
    {"HeaderCrc", "L'intestazione dell'archivio è danneggiata (errore CRC)"},
    {"UnsupportedVersion", "Versione del formato 7z non supportata"},
    {"UnsupportedStructure", "Struttura dell'archivio non supportata (flussi aggiuntivi)"},
    {"Truncated", "L'archivio è incompleto (troncato)"},
    {"DamagedData", "I dati compressi sono danneggiati"},
    {"CrcMismatch", "Errore CRC, il file è danneggiato"},
    {"UnsafeName", "Nome non sicuro nell'archivio"},
    {"NameClash", "Due elementi dell'archivio sarebbero lo stesso file (nomi che differiscono solo per maiuscole e "
                  "minuscole, o ripetuti)"},
    {"UnsupportedMethod", "Metodo di compressione non supportato"},
    {"Encrypted", "L'archivio è crittografato (7zAES); gli archivi crittografati non sono supportati"},
    {"EncryptedHeader", "L'elenco dei file dell'archivio è crittografato (7zAES); gli archivi crittografati non sono "
                        "supportati"},
    {"OutOfMemory", "Memoria insufficiente per l'estrazione"},
    {"LinkInTarget", "La cartella di destinazione contiene un collegamento (collegamento simbolico, giunzione o punto "
                     "di montaggio); non viene scritto nulla attraverso di esso"},
    {"CannotCreateFolder", "Impossibile creare la cartella"},
    {"CannotCreateFile", "Impossibile creare il file"},
    {"CannotWrite", "Impossibile scrivere il file (disco pieno o autorizzazione mancante?)"},
    {"CannotSetFolderAttributes", "Impossibile impostare le date e gli attributi della cartella"},
    {"CannotStartThread", "Impossibile avviare il thread di estrazione"},

    {"None", ""},
    {"Absolute", "percorso assoluto"},
    {"DotDot", "un componente \"..\""},
    {"Colon", "una lettera di unità o due punti"},
    {"BadCharacter", "un carattere non consentito da Windows"},
    {"TrailingDotOrSpace", "termina con un punto o uno spazio, o contiene solo punti e spazi"},
    {"DeviceName", "un nome di dispositivo riservato"},
    {"TooLong", "percorso troppo lungo"},
    {"Empty", "nome vuoto"},

    {"Colon", ": "},
    {"Open", " ("},
    {"Close", ")"},
    {"And", " e "},

    {"kHelp",
     "Uso: setup [opzioni]\n\n"
     "-y o /S\n    Invisibile: nessuna domanda, finestra di dialogo, finestra di avanzamento o messaggio\n"
     "-o<cartella> o /D=<cartella>\n    Installa in quella cartella (invece di quella predefinita; /D= va per ultimo e "
     "può contenere spazi)\n"
     "-?, /? o -h\n    Mostra questa guida\n\n"
     "Codici di uscita: 0 completato, 1 annullato, 2 programma di installazione danneggiato o argomento non valido, "
     "3 impossibile scrivere, 4 impossibile avviare un programma"},
    {"kBadSwitch", "Argomento della riga di comando sconosciuto: "},
    {"kMissingDir", "Dopo -o deve seguire una cartella."},
    {"kCannotMakeTemp", "Impossibile creare una cartella temporanea: "},
    {"kCannotStart", "Impossibile avviare il programma: "},
    {"kLinkOnTheWay", "Una cartella nel percorso verso la destinazione è un collegamento (collegamento simbolico, giunzione o punto di montaggio); non viene scritto nulla attraverso di esso. Per scegliere una cartella in modo esplicito, indicarla con -o: "},
    {"kUnsafeCommand", "Il percorso del programma contiene un carattere che cmd interpreterebbe (%, ! o \") o uno che "
                       "la tabella codici ANSI trasforma in virgolette o separatore, perciò non può essere avviato in "
                       "modo sicuro: "},
    {"kUnsafeValue", "Un valore inserito nel comando contiene un carattere che cmd interpreterebbe (\", %, ! o un "
                     "carattere di controllo) o uno che la tabella codici ANSI trasforma in virgolette o separatore, "
                     "perciò il comando non può essere avviato in modo sicuro: "},
    {"kCannotLink", "Impossibile creare il collegamento: "},
    {"kEmptyPath", "Immettere la cartella in cui estrarre i file."},
    {"kBrowseTitle", "Scegliere la cartella in cui estrarre i file"},
    {"kPathPrompt", "Estrai in:"},
    {"kExtracting", "Estrazione dei file in corso, attendere..."},
    {"kOk", "OK"},
    {"kCancel", "Annulla"},
    {"kUiFonts", ""},
};

}  // namespace sfxwords::tables
