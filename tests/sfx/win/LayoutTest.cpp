// The module's windows laid out at 100, 150 and 200 % with the fonts Windows
// gives there: nothing clipped, nothing overlapping, everything inside the
// window, and the window growing with the DPI.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Layout.h"
#include "TextsTable.h"
#include "Words.h"

using namespace sfx::layout;

namespace {

// The message font (Segoe UI 9 pt) at each DPI: average width, cell height.
const Font kFonts[] = {{96, 7, 15}, {144, 10, 23}, {192, 14, 30}};

// A text of `chars` average characters, wrapped at any width.
struct FakeText {
  int chars;
  int baseX, baseY;
  static int Height(void* context, int width) {
    auto* t = static_cast<FakeText*>(context);
    int perLine = width / t->baseX;
    if (perLine < 1) perLine = 1;
    int lines = (t->chars + perLine - 1) / perLine;
    return (lines < 1 ? 1 : lines) * t->baseY;
  }
};

struct Named {
  const char* name;
  Box box;
};

bool Overlap(const Box& a, const Box& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

void ExpectSound(const std::vector<Named>& boxes, int clientW, int clientH, const std::string& what) {
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i].box;
    if (!b.shown) continue;
    EXPECT_GT(b.w, 0) << what << ": " << boxes[i].name;
    EXPECT_GT(b.h, 0) << what << ": " << boxes[i].name;
    EXPECT_GE(b.x, 0) << what << ": " << boxes[i].name;
    EXPECT_GE(b.y, 0) << what << ": " << boxes[i].name;
    EXPECT_LE(b.x + b.w, clientW) << what << ": " << boxes[i].name << " beyond the right edge";
    EXPECT_LE(b.y + b.h, clientH) << what << ": " << boxes[i].name << " beyond the bottom";
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      if (boxes[j].box.shown) {
        EXPECT_FALSE(Overlap(b, boxes[j].box)) << what << ": " << boxes[i].name << " and " << boxes[j].name;
      }
  }
}

TEST(Layout, ScaleAndDialogUnits) {
  EXPECT_EQ(Scale(400, 96), 400);
  EXPECT_EQ(Scale(400, 144), 600);
  EXPECT_EQ(Scale(400, 192), 800);
  EXPECT_EQ(Scale(33, 120), 41);  // 41.25, rounded
  // As Windows' MapDialogRect: a template button (50 x 14) with an 8 pt font's base units 6 x 13.
  Font f{96, 6, 13};
  EXPECT_EQ(DluX(f, 50), 75);
  EXPECT_EQ(DluY(f, 14), 23);
}

struct PathCase {
  const char* name;
  int width96, promptChars, okChars, cancelChars;
  bool keepsWidth;  // the block's width holds (else the window grows to fit)
};

TEST(Layout, PathDialogAtEveryDpi) {
  const PathCase cases[] = {
      {"defaults", 440, 6, 2, 2, true},
      {"long prompt wraps", 440, 400, 2, 2, true},
      {"too narrow grows", 60, 10, 2, 2, false},
      {"long captions widen buttons", 300, 10, 30, 40, false},
  };
  for (const PathCase& c : cases) {
    int width96 = 0, height96 = 0;
    for (const Font& f : kFonts) {
      std::string what = std::string(c.name) + " at " + std::to_string(f.dpi) + " DPI";
      FakeText prompt{c.promptChars, f.baseX, f.baseY};
      int frameW = Scale(16, f.dpi);
      PathLayout l = LayoutPath({f, c.width96, frameW, c.okChars * f.baseX, c.cancelChars * f.baseX,
                                 {FakeText::Height, &prompt}});
      ExpectSound({{"prompt", l.prompt}, {"edit", l.edit}, {"browse", l.browse}, {"ok", l.ok}, {"cancel", l.cancel}},
                  l.clientW, l.clientH, what);
      EXPECT_GE(l.prompt.h, FakeText::Height(&prompt, l.prompt.w)) << what << ": prompt clipped";
      EXPECT_GE(l.ok.w, c.okChars * f.baseX + 2 * DluX(f, 4)) << what;
      EXPECT_GE(l.cancel.w, c.cancelChars * f.baseX + 2 * DluX(f, 4)) << what;
      EXPECT_GE(l.edit.h, f.baseY + 4) << what << ": edit shorter than its text";
      EXPECT_GE(l.ok.h, f.baseY + 4) << what << ": button shorter than its text";
      EXPECT_EQ(l.ok.y, l.cancel.y) << what;
      if (c.keepsWidth) {
        EXPECT_EQ(l.clientW + frameW, Scale(c.width96, f.dpi)) << what << ": block's width";
      } else {
        EXPECT_GT(l.clientW + frameW, Scale(c.width96, f.dpi)) << what << ": grown to fit";
      }
      if (f.dpi == 96) {
        width96 = l.clientW;
        height96 = l.clientH;
      } else {
        // The window grows with the DPI (within the fonts' own rounding).
        double k = f.dpi / 96.0;
        EXPECT_NEAR(l.clientW, width96 * k, width96 * k * 0.12) << what;
        EXPECT_NEAR(l.clientH, height96 * k, height96 * k * 0.12) << what;
      }
    }
  }
}

struct ProgressCase {
  const char* name;
  int width96, textChars;
  bool icon, fileLine, percent;
  int cancelChars;
};

TEST(Layout, ProgressWindowAtEveryDpi) {
  const ProgressCase cases[] = {
      {"plain", 400, 12, false, false, false, 2},
      {"everything", 460, 30, true, true, true, 4},
      {"icon beside a short text", 400, 3, true, false, true, 2},
      {"long text wraps", 400, 500, true, true, true, 2},
      {"too narrow grows", 40, 12, true, true, true, 2},
      {"long cancel caption", 200, 12, false, false, false, 60},
  };
  for (const ProgressCase& c : cases) {
    for (const Font& f : kFonts) {
      std::string what = std::string(c.name) + " at " + std::to_string(f.dpi) + " DPI";
      FakeText text{c.textChars, f.baseX, f.baseY};
      int icon = c.icon ? Scale(32, f.dpi) : 0;
      ProgressLayout l = LayoutProgress({f, c.width96, Scale(16, f.dpi), icon, c.fileLine, c.percent,
                                         c.cancelChars * f.baseX, {FakeText::Height, &text}});
      ExpectSound({{"logo", l.logo}, {"text", l.text}, {"file", l.file}, {"bar", l.bar}, {"percent", l.percent},
                   {"cancel", l.cancel}},
                  l.clientW, l.clientH, what);
      EXPECT_EQ(l.logo.shown, c.icon) << what;
      EXPECT_EQ(l.file.shown, c.fileLine) << what;
      EXPECT_EQ(l.percent.shown, c.percent) << what;
      if (c.icon) {
        EXPECT_EQ(l.logo.w, icon) << what;
      }
      EXPECT_GE(l.text.h, FakeText::Height(&text, l.text.w)) << what << ": text clipped";
      if (c.fileLine) {
        EXPECT_GE(l.file.h, f.baseY) << what;
      }
      if (c.percent) {
        EXPECT_GE(l.percent.h, f.baseY) << what;
      }
      EXPECT_GE(l.cancel.w, c.cancelChars * f.baseX) << what;
      EXPECT_GT(l.bar.w, l.clientW / 2) << what;
    }
  }
}

// Average widths a text takes: a CJK or Hangul character about two, others one.
int Widths(const std::string& utf8) {
  int n = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    n += len >= 3 ? 2 : 1;  // U+0800 and up: the scripts drawn wide here
    i += len;
  }
  return n;
}

#define SFX_TEXT_ID(name, zh, en) name,
enum TextId : unsigned { SFX_TEXTS(SFX_TEXT_ID) kTextCount };
#undef SFX_TEXT_ID

// Every language's own words on both windows, at the default widths and at
// every DPI: the captions' buttons grow, the texts wrap, nothing is clipped.
TEST(Layout, EveryLanguagesWordsFitAtEveryDpi) {
  for (unsigned l = 0; l < sfxwords::kLanguageCount; ++l) {
    const auto language = static_cast<sfxwords::Language>(l);
    const int prompt = Widths(sfxwords::Text(kPathPrompt, language)), ok = Widths(sfxwords::Text(kOk, language)),
              cancel = Widths(sfxwords::Text(kCancel, language)),
              extracting = Widths(sfxwords::Text(kExtracting, language));
    for (const Font& f : kFonts) {
      const std::string what = std::string(sfxwords::InfoOf(language).tag) + " at " + std::to_string(f.dpi) + " DPI";
      FakeText promptText{prompt, f.baseX, f.baseY}, progressText{extracting, f.baseX, f.baseY};
      const PathLayout p = LayoutPath({f, 440, Scale(16, f.dpi), ok * f.baseX, cancel * f.baseX,
                                       {FakeText::Height, &promptText}});
      ExpectSound({{"prompt", p.prompt}, {"edit", p.edit}, {"browse", p.browse}, {"ok", p.ok}, {"cancel", p.cancel}},
                  p.clientW, p.clientH, what);
      EXPECT_GE(p.prompt.h, FakeText::Height(&promptText, p.prompt.w)) << what;
      EXPECT_GE(p.ok.w, ok * f.baseX + 2 * DluX(f, 4)) << what;
      EXPECT_GE(p.cancel.w, cancel * f.baseX + 2 * DluX(f, 4)) << what;
      const ProgressLayout g = LayoutProgress({f, 400, Scale(16, f.dpi), Scale(32, f.dpi), true, true,
                                               cancel * f.baseX, {FakeText::Height, &progressText}});
      ExpectSound({{"logo", g.logo}, {"text", g.text}, {"file", g.file}, {"bar", g.bar}, {"percent", g.percent},
                   {"cancel", g.cancel}},
                  g.clientW, g.clientH, what);
      EXPECT_GE(g.text.h, FakeText::Height(&progressText, g.text.w)) << what;
      EXPECT_GE(g.cancel.w, cancel * f.baseX + 2 * DluX(f, 4)) << what;
    }
  }
}

}  // namespace
