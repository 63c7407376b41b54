#pragma once
// Spanish. Windows' words: Aceptar, Cancelar, carpeta, acceso directo, extraer.
#include "Entry.h"

namespace sfxwords::tables {

inline constexpr Entry kSpanish[] = {
    {"None", ""},
    {"Cancelled", "Cancelado"},
    {"CannotReadInstaller", "No se puede leer el archivo del instalador"},
    {"NoArchive", "El instalador no contiene ningún archivo comprimido"},
    {"BlockUnterminated", "La configuración está incompleta (falta su marca de fin)"},
    {"BadHeader", "El encabezado del archivo comprimido está dañado"},
    {"HeaderCrc", "El encabezado del archivo comprimido está dañado (error de CRC)"},
    {"UnsupportedVersion", "Versión del formato 7z no compatible"},
    {"UnsupportedStructure", "Estructura de archivo comprimido no compatible (flujos adicionales)"},
    {"Truncated", "El archivo comprimido está incompleto (truncado)"},
    {"DamagedData", "Los datos comprimidos están dañados"},
    {"CrcMismatch", "Error de CRC, el archivo está dañado"},
    {"UnsafeName", "Nombre no seguro en el archivo comprimido"},
    {"NameClash", "Dos elementos del archivo comprimido serían el mismo archivo (nombres que solo difieren en "
                  "mayúsculas y minúsculas, o repetidos)"},
    {"UnsupportedMethod", "Método de compresión no compatible"},
    {"Encrypted", "El archivo comprimido está cifrado (7zAES); no se admiten archivos cifrados"},
    {"EncryptedHeader", "La lista de archivos del archivo comprimido está cifrada (7zAES); no se admiten archivos "
                        "cifrados"},
    {"OutOfMemory", "No hay suficiente memoria para extraer"},
    {"LinkInTarget", "La carpeta de destino contiene un vínculo (vínculo simbólico, unión o punto de montaje); no se "
                     "escribe nada a través de él"},
    {"CannotCreateFolder", "No se puede crear la carpeta"},
    {"CannotCreateFile", "No se puede crear el archivo"},
    {"CannotWrite", "No se puede escribir el archivo (¿disco lleno o sin permiso?)"},
    {"CannotSetFolderAttributes", "No se pueden establecer las fechas y los atributos de la carpeta"},
    {"CannotStartThread", "No se puede iniciar el subproceso de extracción"},

    {"None", ""},
    {"Absolute", "ruta de acceso absoluta"},
    {"DotDot", "un componente \"..\""},
    {"Colon", "una letra de unidad o dos puntos"},
    {"BadCharacter", "un carácter que Windows no permite"},
    {"TrailingDotOrSpace", "termina en punto o espacio, o solo tiene puntos y espacios"},
    {"DeviceName", "un nombre de dispositivo reservado"},
    {"TooLong", "ruta de acceso demasiado larga"},
    {"Empty", "nombre vacío"},

    {"Colon", ": "},
    {"Open", " ("},
    {"Close", ")"},
    {"And", " y "},

    {"kHelp",
     "Uso: setup [opciones]\n\n"
     "-y o /S\n    Silencioso: sin preguntas, cuadros de diálogo, ventana de progreso ni mensajes\n"
     "-o<carpeta> o /D=<carpeta>\n    Instalar en esa carpeta (en lugar de la predeterminada; /D= va al final y puede "
     "contener espacios)\n"
     "-?, /? o -h\n    Mostrar esta ayuda\n\n"
     "Códigos de salida: 0 terminado, 1 cancelado, 2 instalador dañado o argumento no válido, 3 no se puede escribir, "
     "4 no se puede iniciar un programa"},
    {"kBadSwitch", "Argumento de línea de comandos desconocido: "},
    {"kMissingDir", "Después de -o debe ir una carpeta."},
    {"kCannotMakeTemp", "No se puede crear una carpeta temporal: "},
    {"kCannotStart", "No se puede iniciar el programa: "},
    {"kLinkOnTheWay", "Una carpeta en la ruta al destino es un vínculo (vínculo simbólico, unión o punto de montaje); no se escribe nada a través de él. Para elegir una carpeta explícitamente, indíquela con -o: "},
    {"kUnsafeCommand", "La ruta de acceso del programa contiene un carácter que cmd interpretaría (%, ! o \") o uno que "
                       "la página de códigos ANSI convierte en comillas o en separador, por lo que no se puede iniciar "
                       "de forma segura: "},
    {"kUnsafeValue", "Un valor insertado en el comando contiene un carácter que cmd interpretaría (\", %, ! o un "
                     "carácter de control) o uno que la página de códigos ANSI convierte en comillas o en separador, "
                     "por lo que no se puede iniciar de forma segura: "},
    {"kCannotLink", "No se puede crear el acceso directo: "},
    {"kEmptyPath", "Escriba la carpeta en la que desea extraer los archivos."},
    {"kBrowseTitle", "Elija la carpeta en la que desea extraer los archivos"},
    {"kPathPrompt", "Extraer en:"},
    {"kExtracting", "Extrayendo archivos, espere..."},
    {"kOk", "Aceptar"},
    {"kCancel", "Cancelar"},
    {"kUiFonts", ""},
};

}  // namespace sfxwords::tables
