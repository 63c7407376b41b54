#pragma once
// Turkish. Windows' words: Tamam, İptal, klasör, kısayol, ayıkla.
#include "Entry.h"

namespace sfxwords::tables {

inline constexpr Entry kTurkish[] = {
    {"None", ""},
    {"Cancelled", "İptal edildi"},
    {"CannotReadInstaller", "Yükleyici dosyası okunamıyor"},
    {"NoArchive", "Yükleyici bir arşiv içermiyor"},
    {"BlockUnterminated", "Yapılandırma eksik (bitiş işareti yok)"},
    {"BadHeader", "Arşivin üst bilgisi bozuk"},
    {"HeaderCrc", "Arşivin üst bilgisi bozuk (CRC hatası)"},
    {"UnsupportedVersion", "Desteklenmeyen 7z biçimi sürümü"},
    {"UnsupportedStructure", "Desteklenmeyen arşiv yapısı (ek veri akışları)"},
    {"Truncated", "Arşiv eksik (kesik)"},
    {"DamagedData", "Sıkıştırılmış veriler bozuk"},
    {"CrcMismatch", "CRC hatası, dosya bozuk"},
    {"UnsafeName", "Arşivde güvenli olmayan ad"},
    {"NameClash", "Arşivin iki öğesi aynı dosya olacak (yalnızca büyük/küçük harfle ayrılan veya yinelenen adlar)"},
    {"UnsupportedMethod", "Desteklenmeyen sıkıştırma yöntemi"},
    {"Encrypted", "Arşiv şifrelenmiş (7zAES); şifrelenmiş arşivler desteklenmiyor"},
    {"EncryptedHeader", "Arşivin dosya listesi şifrelenmiş (7zAES); şifrelenmiş arşivler desteklenmiyor"},
    {"OutOfMemory", "Ayıklamak için yeterli bellek yok"},
    {"LinkInTarget", "Hedef klasör bir bağlantı (sembolik bağlantı, birleşim noktası veya bağlama noktası) içeriyor; "
                     "onun üzerinden hiçbir şey yazılmaz"},
    {"CannotCreateFolder", "Klasör oluşturulamıyor"},
    {"CannotCreateFile", "Dosya oluşturulamıyor"},
    {"CannotWrite", "Dosya yazılamıyor (disk dolu veya izin yok mu?)"},
    {"CannotSetFolderAttributes", "Klasörün tarihleri ve öznitelikleri ayarlanamıyor"},
    {"CannotStartThread", "Ayıklama iş parçacığı başlatılamıyor"},

    {"None", ""},
    {"Absolute", "mutlak yol"},
    {"DotDot", "bir \"..\" bileşeni"},
    {"Colon", "sürücü harfi veya iki nokta üst üste"},
    {"BadCharacter", "Windows'un izin vermediği bir karakter"},
    {"TrailingDotOrSpace", "nokta veya boşlukla bitiyor ya da yalnızca nokta ve boşluklardan oluşuyor"},
    {"DeviceName", "ayrılmış bir aygıt adı"},
    {"TooLong", "yol çok uzun"},
    {"Empty", "boş ad"},

    {"Colon", ": "},
    {"Open", " ("},
    {"Close", ")"},
    {"And", " ve "},

    {"kHelp",
     "Kullanım: setup [seçenekler]\n\n"
     "-y veya /S\n    Sessiz: soru, iletişim kutusu, ilerleme penceresi veya ileti yok\n"
     "-o<klasör> veya /D=<klasör>\n    Bu klasöre yükle (varsayılan yerine; /D= en sonda gelir ve boşluk "
     "içerebilir)\n"
     "-?, /? veya -h\n    Bu yardımı göster\n\n"
     "Çıkış kodları: 0 tamamlandı, 1 iptal edildi, 2 bozuk yükleyici veya hatalı bağımsız değişken, 3 yazılamıyor, "
     "4 program başlatılamıyor"},
    {"kBadSwitch", "Bilinmeyen komut satırı bağımsız değişkeni: "},
    {"kMissingDir", "-o seçeneğinden sonra bir klasör gelmelidir."},
    {"kCannotMakeTemp", "Geçici klasör oluşturulamıyor: "},
    {"kCannotStart", "Program başlatılamıyor: "},
    {"kLinkOnTheWay", "Hedefe giden yoldaki bir klasör bir bağlantıdır (sembolik bağlantı, birleşim noktası veya bağlama noktası); onun üzerinden hiçbir şey yazılmaz. Bir klasörü açıkça seçmek için -o ile belirtin: "},
    {"kUnsafeCommand", "Programın yolu, cmd'nin yorumlayacağı bir karakter (%, ! veya \") ya da ANSI kod sayfasının "
                       "tırnak işaretine veya ayırıcıya dönüştürdüğü bir karakter içeriyor; bu nedenle güvenle "
                       "başlatılamaz: "},
    {"kUnsafeValue", "Komuta yerleştirilen bir değer, cmd'nin yorumlayacağı bir karakter (\", %, ! veya bir denetim "
                     "karakteri) ya da ANSI kod sayfasının tırnak işaretine veya ayırıcıya dönüştürdüğü bir karakter "
                     "içeriyor; bu nedenle komut güvenle başlatılamaz: "},
    {"kCannotLink", "Kısayol oluşturulamıyor: "},
    {"kEmptyPath", "Lütfen ayıklanacak klasörü girin."},
    {"kBrowseTitle", "Ayıklanacak klasörü seçin"},
    {"kPathPrompt", "Ayıklanacak yer:"},
    {"kExtracting", "Dosyalar ayıklanıyor, lütfen bekleyin..."},
    {"kOk", "Tamam"},
    {"kCancel", "İptal"},
    {"kUiFonts", ""},
};

}  // namespace sfxwords::tables
