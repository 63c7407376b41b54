// Writes the application icon (16 to 256 px) and the glyph strips as PNG
// files into the directory given, from the same drawing code the program uses.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "ui/Artwork.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarvelo-artwork <directory>\n");
    return 2;
  }
  QDir out(QString::fromLocal8Bit(argv[1]));
  using tarvelo::ui::Glyph;
  bool ok = true;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    ok &= tarvelo::ui::AppIconImage(size).save(out.filePath(QStringLiteral("tarvelo-%1.png").arg(size)));
  const std::pair<Glyph, const char*> glyphs[] = {
      {Glyph::SilentNote, "silent"}, {Glyph::Info, "about"},     {Glyph::ArrowRight, "create"},
      {Glyph::Play, "test"},         {Glyph::ExitDoor, "close"}, {Glyph::CheckMark, "ok"}};
  for (const auto& [g, name] : glyphs)
    ok &= tarvelo::ui::GlyphStrip(g).save(out.filePath(QStringLiteral("glyph-%1.png").arg(QLatin1String(name))));
  return ok ? 0 : 1;
}
