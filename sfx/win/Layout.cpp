/*
 * Computes the pixel boxes of two windows from font measurements, DPI and text sizes. Each layout
 * settles the inner width first, since the height of wrapped text depends on it, then moves y down
 * row by row. The client size is taken from the final width and y, so a new row must advance y
 * before the button is placed.
 */
#include "Layout.h"

namespace sfx::layout {
namespace {

int Max(int a, int b) { return a > b ? a : b; }

struct Units {
  int marginX, marginY, gapX, gapY, line, editH, buttonH, barH;
};

Units UnitsOf(const Font& f) {
  // A line is at least one pixel high, even if the font reports no height.
  return {DluX(f, 7), DluY(f, 7), DluX(f, 4), DluY(f, 4), Max(f.baseY, 1), DluY(f, 14), DluY(f, 14), DluY(f, 10)};
}

// 50 units like a template's buttons, wider where the caption needs it.
int ButtonW(const Font& f, int textW) { return Max(DluX(f, 50), textW + 2 * DluX(f, 6)); }

Box Place(int x, int y, int w, int h) { return Box{x, y, w, h, true}; }

}  // namespace

// Adding half the divisor rounds non-negative values to the nearest pixel: 5 at 144 DPI gives (720
// + 48) / 96 = 8, not 7.
int Scale(int pixels96, int dpi) { return (pixels96 * dpi + 48) / 96; }
int DluX(const Font& f, int units) { return (units * f.baseX + 2) / 4; }
int DluY(const Font& f, int units) { return (units * f.baseY + 4) / 8; }

PathLayout LayoutPath(const PathInput& in) {
  const Font& f = in.font;
  Units u = UnitsOf(f);
  int okW = ButtonW(f, in.okTextW), cancelW = ButtonW(f, in.cancelTextW);
  int browseW = DluX(f, 22);
  // Too narrow a width grows to fit the buttons and a usable edit.
  int inner = Max(Scale(in.width96, f.dpi) - in.frameW - 2 * u.marginX,
                  Max(okW + u.gapX + cancelW, DluX(f, 80) + u.gapX + browseW));
  PathLayout l{};
  int y = u.marginY;
  int promptH = Max(in.prompt.height(in.prompt.context, inner), u.line);
  l.prompt = Place(u.marginX, y, inner, promptH);
  y += promptH + u.gapY;
  l.edit = Place(u.marginX, y, inner - browseW - u.gapX, u.editH);
  l.browse = Place(u.marginX + inner - browseW, y, browseW, u.editH);
  y += u.editH + u.marginY;
  l.cancel = Place(u.marginX + inner - cancelW, y, cancelW, u.buttonH);
  // Buttons are placed from the right edge inwards, so this needs cancel's x first.
  l.ok = Place(l.cancel.x - u.gapX - okW, y, okW, u.buttonH);
  l.clientW = inner + 2 * u.marginX;
  l.clientH = y + u.buttonH + u.marginY;
  return l;
}

ProgressLayout LayoutProgress(const ProgressInput& in) {
  const Font& f = in.font;
  Units u = UnitsOf(f);
  int cancelW = ButtonW(f, in.cancelTextW);
  int iconPart = in.iconSide > 0 ? in.iconSide + u.marginX : 0;
  int inner = Max(Scale(in.width96, f.dpi) - in.frameW - 2 * u.marginX, Max(cancelW, iconPart + DluX(f, 60)));
  // Every box starts hidden; logo, file and percent stay so unless placed below.
  ProgressLayout l{};
  int y = u.marginY, textLeft = u.marginX + iconPart;
  int textW = inner - iconPart;
  if (in.iconSide > 0) l.logo = Place(u.marginX, y, in.iconSide, in.iconSide);
  int textH = Max(in.text.height(in.text.context, textW), u.line);
  l.text = Place(textLeft, y, textW, textH);
  y += textH + u.gapY;
  if (in.fileLine) {
    l.file = Place(textLeft, y, textW, u.line);
    y += u.line + u.gapY;
  }
  // Keeps the bar below a tall icon: margin 12, icon 48 and gap 6 put it at 66 or lower.
  if (in.iconSide > 0) y = Max(y, u.marginY + in.iconSide + u.gapY);
  l.bar = Place(u.marginX, y, inner, u.barH);
  y += u.barH + u.gapY;
  if (in.percentUnderBar) {
    // A line and a little: the bold variant is no taller, its descenders need the room.
    l.percent = Place(u.marginX, y, inner, u.line + DluY(f, 1));
    y += l.percent.h + u.gapY;
  }
  // Added to the gap already in y, this sets the button two gaps below the last row.
  y += u.gapY;
  l.cancel = Place(u.marginX + inner - cancelW, y, cancelW, u.buttonH);
  l.clientW = inner + 2 * u.marginX;
  l.clientH = y + u.buttonH + u.marginY;
  return l;
}

}  // namespace sfx::layout
