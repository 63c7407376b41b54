#pragma once
// French. Windows' words: OK, Annuler, dossier, raccourci, extraire; a
// space before the colon, as French writes it.
#include "Entry.h"

namespace sfxwords::tables {

inline constexpr Entry kFrench[] = {
    {"None", ""},
    {"Cancelled", "Annulé"},
    {"CannotReadInstaller", "Impossible de lire le fichier d’installation"},
    {"NoArchive", "Le programme d’installation ne contient aucune archive"},
    {"BlockUnterminated", "La configuration est incomplète (sa marque de fin manque)"},
    {"BadHeader", "L’en-tête de l’archive est endommagé"},
    {"HeaderCrc", "L’en-tête de l’archive est endommagé (erreur CRC)"},
    {"UnsupportedVersion", "Version du format 7z non prise en charge"},
    {"UnsupportedStructure", "Structure d’archive non prise en charge (flux supplémentaires)"},
    {"Truncated", "L’archive est incomplète (tronquée)"},
    {"DamagedData", "Les données compressées sont endommagées"},
    {"CrcMismatch", "Erreur CRC, le fichier est endommagé"},
    {"UnsafeName", "Nom dangereux dans l’archive"},
    {"NameClash", "Deux éléments de l’archive donneraient le même fichier (noms qui ne diffèrent que par la casse, ou "
                  "répétés)"},
    {"UnsupportedMethod", "Méthode de compression non prise en charge"},
    {"Encrypted", "L’archive est chiffrée (7zAES) ; les archives chiffrées ne sont pas prises en charge"},
    {"EncryptedHeader", "La liste des fichiers de l’archive est chiffrée (7zAES) ; les archives chiffrées ne sont pas "
                        "prises en charge"},
    {"OutOfMemory", "Mémoire insuffisante pour l’extraction"},
    {"LinkInTarget", "Le dossier de destination contient un lien (lien symbolique, jonction ou point de montage) ; "
                     "rien n’est écrit à travers lui"},
    {"CannotCreateFolder", "Impossible de créer le dossier"},
    {"CannotCreateFile", "Impossible de créer le fichier"},
    {"CannotWrite", "Impossible d’écrire le fichier (disque plein ou autorisation manquante ?)"},
    {"CannotSetFolderAttributes", "Impossible de définir les dates et les attributs du dossier"},
    {"CannotStartThread", "Impossible de démarrer le thread d’extraction"},

    {"None", ""},
    {"Absolute", "chemin absolu"},
    {"DotDot", "un élément « .. »"},
    {"Colon", "une lettre de lecteur ou deux-points"},
    {"BadCharacter", "un caractère que Windows n’autorise pas"},
    {"TrailingDotOrSpace", "se termine par un point ou un espace, ou ne contient que des points et des espaces"},
    {"DeviceName", "un nom de périphérique réservé"},
    {"TooLong", "chemin trop long"},
    {"Empty", "nom vide"},

    {"Colon", " : "},
    {"Open", " ("},
    {"Close", ")"},
    {"And", " et "},

    {"kHelp",
     "Utilisation : setup [options]\n\n"
     "-y ou /S\n    Silencieux : ni question, ni boîte de dialogue, ni fenêtre de progression, ni message\n"
     "-o<dossier> ou /D=<dossier>\n    Installer dans ce dossier (au lieu de celui par défaut ; /D= vient en dernier "
     "et peut contenir des espaces)\n"
     "-?, /? ou -h\n    Afficher cette aide\n\n"
     "Codes de sortie : 0 terminé, 1 annulé, 2 programme d’installation endommagé ou argument incorrect, 3 écriture "
     "impossible, 4 impossible de démarrer un programme"},
    {"kBadSwitch", "Argument de ligne de commande inconnu : "},
    {"kMissingDir", "Un dossier doit suivre -o."},
    {"kCannotMakeTemp", "Impossible de créer un dossier temporaire : "},
    {"kCannotStart", "Impossible de démarrer le programme : "},
    {"kLinkOnTheWay", "Un dossier sur le chemin de la destination est un lien (lien symbolique, jonction ou point de montage) ; rien n’est écrit à travers lui. Pour choisir un dossier explicitement, indiquez-le avec -o : "},
    {"kUnsafeCommand", "Le chemin du programme contient un caractère que cmd interpréterait (%, ! ou \") ou un "
                       "caractère que la page de codes ANSI change en guillemet ou en séparateur ; il ne peut donc pas "
                       "démarrer sans risque : "},
    {"kUnsafeValue", "Une valeur insérée dans la commande contient un caractère que cmd interpréterait (\", %, ! ou un "
                     "caractère de contrôle) ou un caractère que la page de codes ANSI change en guillemet ou en "
                     "séparateur ; la commande ne peut donc pas démarrer sans risque : "},
    {"kCannotLink", "Impossible de créer le raccourci : "},
    {"kEmptyPath", "Entrez le dossier dans lequel extraire les fichiers."},
    {"kBrowseTitle", "Choisissez le dossier dans lequel extraire les fichiers"},
    {"kPathPrompt", "Extraire vers :"},
    {"kExtracting", "Extraction des fichiers, veuillez patienter..."},
    {"kOk", "OK"},
    {"kCancel", "Annuler"},
    {"kUiFonts", ""},
};

}  // namespace sfxwords::tables
