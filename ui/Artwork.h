#pragma once
// Our own artwork, drawn in code so that it needs no image tools: the glyph
// strips of the buttons (32 x 16: the glyph, then its grey form) and the
// application icon (an open cardboard box, a green arrow up out of it and a
// green ribbon).
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace tarvelo::ui {

enum class Glyph {
  SilentNote,  // a yellow note with a blue pin
  Info,        // a blue letter i in a white speech bubble
  ArrowRight,  // a blue arrow pointing right
  Play,        // a blue triangle pointing right
  ExitDoor,    // an open door with a blue arrow pointing into it
  CheckMark,   // a green check mark
};

QImage GlyphImage(Glyph g);         // 16 x 16, transparent background
QPixmap GlyphStrip(Glyph g);        // 32 x 16: normal, then grey
QImage AppIconImage(int size);      // square, transparent background
QIcon AppIcon();                    // 16, 32 and 48 pixels

}  // namespace tarvelo::ui
