#pragma once
// Where the module's windows place their controls: plain arithmetic on the
// monitor's DPI and the dialog font's measurements (no Windows calls), so
// that it is checked natively. Every result is in pixels of the window's
// monitor; the block's widths are 96-DPI pixels and grow with the DPI.
namespace sfx::layout {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool shown = false;
};

// The dialog font at the window's DPI.
struct Font {
  int dpi;    // 96 is 100 %
  int baseX;  // average width of A-Z a-z
  int baseY;  // character cell height
};

int Scale(int pixels96, int dpi);
// Dialog units: four to baseX, eight to baseY, as Windows' dialog templates count.
int DluX(const Font& f, int units);
int DluY(const Font& f, int units);

// Height of a wrapped text at a width, measured by the window side.
struct Measure {
  int (*height)(void* context, int width);
  void* context;
};

struct PathInput {
  Font font;
  int width96;              // the window's outer width in 96-DPI pixels
  int frameW;               // the frame's share of the outer width at this DPI
  int okTextW, cancelTextW; // the button captions' widths
  Measure prompt;
};
struct PathLayout {
  Box prompt, edit, browse, ok, cancel;
  int clientW, clientH;
};
PathLayout LayoutPath(const PathInput& in);

struct ProgressInput {
  Font font;
  int width96, frameW;
  int iconSide;  // 0: no icon
  bool fileLine, percentUnderBar;
  int cancelTextW;
  Measure text;
};
struct ProgressLayout {
  Box logo, text, file, bar, percent, cancel;
  int clientW, clientH;
};
ProgressLayout LayoutProgress(const ProgressInput& in);

}  // namespace sfx::layout
