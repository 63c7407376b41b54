#pragma once
// Brazilian Portuguese, for every Portuguese locale. Windows' words: OK,
// Cancelar, pasta, atalho, extrair.
#include "Entry.h"

namespace sfxwords::tables {

inline constexpr Entry kPortuguese[] = {
    {"None", ""},
    {"Cancelled", "Cancelado"},
    {"CannotReadInstaller", "Não é possível ler o arquivo do instalador"},
    {"NoArchive", "O instalador não contém nenhum arquivo compactado"},
    {"BlockUnterminated", "A configuração está incompleta (falta a marca de fim)"},
    {"BadHeader", "O cabeçalho do arquivo compactado está danificado"},
    {"HeaderCrc", "O cabeçalho do arquivo compactado está danificado (erro de CRC)"},
    {"UnsupportedVersion", "Versão do formato 7z sem suporte"},
    {"UnsupportedStructure", "Estrutura de arquivo compactado sem suporte (fluxos adicionais)"},
    {"Truncated", "O arquivo compactado está incompleto (truncado)"},
    {"DamagedData", "Os dados compactados estão danificados"},
    {"CrcMismatch", "Erro de CRC, o arquivo está danificado"},
    {"UnsafeName", "Nome não seguro no arquivo compactado"},
    {"NameClash", "Dois itens do arquivo compactado seriam o mesmo arquivo (nomes que diferem só em maiúsculas e "
                  "minúsculas, ou repetidos)"},
    {"UnsupportedMethod", "Método de compactação sem suporte"},
    {"Encrypted", "O arquivo compactado está criptografado (7zAES); arquivos criptografados não são suportados"},
    {"EncryptedHeader", "A lista de arquivos do arquivo compactado está criptografada (7zAES); arquivos "
                        "criptografados não são suportados"},
    {"OutOfMemory", "Memória insuficiente para extrair"},
    {"LinkInTarget", "A pasta de destino contém um link (link simbólico, junção ou ponto de montagem); nada é gravado "
                     "através dele"},
    {"CannotCreateFolder", "Não é possível criar a pasta"},
    {"CannotCreateFile", "Não é possível criar o arquivo"},
    {"CannotWrite", "Não é possível gravar o arquivo (disco cheio ou sem permissão?)"},
    {"CannotSetFolderAttributes", "Não é possível definir as datas e os atributos da pasta"},
    {"CannotStartThread", "Não é possível iniciar o thread de extração"},

    {"None", ""},
    {"Absolute", "caminho absoluto"},
    {"DotDot", "um componente \"..\""},
    {"Colon", "uma letra de unidade ou dois-pontos"},
    {"BadCharacter", "um caractere que o Windows não permite"},
    {"TrailingDotOrSpace", "termina em ponto ou espaço, ou só tem pontos e espaços"},
    {"DeviceName", "um nome de dispositivo reservado"},
    {"TooLong", "caminho muito longo"},
    {"Empty", "nome vazio"},

    {"Colon", ": "},
    {"Open", " ("},
    {"Close", ")"},
    {"And", " e "},

    {"kHelp",
     "Uso: setup [opções]\n\n"
     "-y ou /S\n    Silencioso: sem perguntas, caixas de diálogo, janela de progresso ou mensagens\n"
     "-o<pasta> ou /D=<pasta>\n    Instalar nessa pasta (em vez da padrão; /D= vem por último e pode conter "
     "espaços)\n"
     "-?, /? ou -h\n    Mostrar esta ajuda\n\n"
     "Códigos de saída: 0 concluído, 1 cancelado, 2 instalador danificado ou argumento inválido, 3 não é possível "
     "gravar, 4 não é possível iniciar um programa"},
    {"kBadSwitch", "Argumento de linha de comando desconhecido: "},
    {"kMissingDir", "Uma pasta deve vir depois de -o."},
    {"kCannotMakeTemp", "Não é possível criar uma pasta temporária: "},
    {"kCannotStart", "Não é possível iniciar o programa: "},
    {"kLinkOnTheWay", "Uma pasta no caminho até o destino é um link (link simbólico, junção ou ponto de montagem); nada é gravado através dele. Para escolher uma pasta explicitamente, indique-a com -o: "},
    {"kUnsafeCommand", "O caminho do programa contém um caractere que o cmd interpretaria (%, ! ou \") ou um que a "
                       "página de código ANSI transforma em aspas ou separador, por isso ele não pode ser iniciado com "
                       "segurança: "},
    {"kUnsafeValue", "Um valor inserido no comando contém um caractere que o cmd interpretaria (\", %, ! ou um "
                     "caractere de controle) ou um que a página de código ANSI transforma em aspas ou separador, por "
                     "isso o comando não pode ser iniciado com segurança: "},
    {"kCannotLink", "Não é possível criar o atalho: "},
    {"kEmptyPath", "Digite a pasta para a qual extrair os arquivos."},
    {"kBrowseTitle", "Escolha a pasta para a qual extrair os arquivos"},
    {"kPathPrompt", "Extrair para:"},
    {"kExtracting", "Extraindo arquivos, aguarde..."},
    {"kOk", "OK"},
    {"kCancel", "Cancelar"},
    {"kUiFonts", ""},
};

}  // namespace sfxwords::tables
