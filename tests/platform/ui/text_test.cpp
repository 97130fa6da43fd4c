// Text and fonts: cell heights, the faces the device names resolved to installed ones, and
// DrawTextW's breaking, alignment and vertical placement; a look at a composed test screen.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "tests/platform/ui/ui_fixture.h"

namespace pulsewell::platform::test {
namespace {

using TextTest = UiTest;

// A positive lfHeight asks for a cell height, a negative one would ask for a character height. The
// zeroed LOGFONT leaves the other fields at their defaults and also ends the face name, as wcsncpy
// stops one character short of the array. The caller deletes the font once it is no longer
// selected in a context.
HFONT Font(const wchar_t* face, int height, int weight) {
  LOGFONT font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&font);
}

// The bounding box of pixels that differ from `background` in a memory context.
RECT Ink(HDC dc, int width, int height, COLORREF background) {
  // The box starts inside out, so the first differing pixel sets all four sides. A canvas with no
  // ink keeps this start value, {width, height, 0, 0}.
  RECT box{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (GetPixel(dc, x, y) == background) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      // Right and bottom are one past the last inked pixel, as in any RECT: a single pixel at (3,
      // 5) gives {3, 5, 4, 6}.
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

// A white memory bitmap with its own context, both released when it goes out of scope. Fonts
// selected into it belong to the test, which selects the old one back before deleting its own.
struct Canvas {
  HDC dc;
  HBITMAP bitmap;
  explicit Canvas(int width, int height) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, width, height);
    SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
    // Text then touches only the pixels of its strokes, not the cells behind them.
    SetBkMode(dc, TRANSPARENT);
  }
  ~Canvas() {
    // The context goes first: GDI does not delete a bitmap that is still selected into one.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

TEST_F(TextTest, PositiveHeightIsTheCellHeight) {
  for (int height : {11, 13, 18, 24}) {
    Canvas canvas(10, 10);
    HFONT font = Font(L"Verdana", height, FW_BOLD);
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(canvas.dc, font);
    TEXTMETRIC metrics;
    EXPECT_TRUE(GetTextMetrics(canvas.dc, &metrics));
    // One pixel of slack below, none above: a request for 13 may give 12 or 13, never 14.
    EXPECT_LE(metrics.tmHeight, height);
    EXPECT_GE(metrics.tmHeight, height - 1);
    // A font has to be out of the context before DeleteObject can free it.
    SelectObject(canvas.dc, old);
    DeleteObject(font);
  }
}

// Widths are remembered per face: the same text in another face, or after many other texts,
// measures as it did the first time.
TEST_F(TextTest, AnExtentIsTheSameWhateverWasMeasuredBefore) {
  Canvas canvas(10, 10);
  HFONT narrow = Font(L"Impact", 13, FW_NORMAL);
  HFONT wide = Font(L"Verdana", 13, FW_BOLD);
  HGDIOBJ old = SelectObject(canvas.dc, narrow);
  // Selects its font on each call and leaves it selected, which is why `old` is taken before the
  // first call and put back only at the end.
  const auto extent = [&](HFONT font, const std::wstring& text) {
    SelectObject(canvas.dc, font);
    SIZE size{};
    GetTextExtentPoint32(canvas.dc, text.c_str(), -1, &size);
    return size.cx;
  };
  // Both faces measure the same string back to back, so a width remembered by text alone would
  // give two equal numbers and fail the comparison below.
  const int narrowFirst = extent(narrow, L"Light Meditation");
  const int wideFirst = extent(wide, L"Light Meditation");
  EXPECT_LT(narrowFirst, wideFirst);
  // 5000 different strings, "0" to "4999", stand between the first measurement and the repeat,
  // enough to disturb a small store of remembered widths.
  for (int i = 0; i < 5000; ++i) extent(narrow, std::to_wstring(i));
  EXPECT_EQ(extent(narrow, L"Light Meditation"), narrowFirst);
  EXPECT_EQ(extent(wide, L"Light Meditation"), wideFirst);
  // "1" was measured in the loop above and "11111" was not, so this sets a repeated measurement
  // against a new one.
  EXPECT_LT(extent(narrow, L"1"), extent(narrow, L"11111"));
  SelectObject(canvas.dc, old);
  DeleteObject(narrow);
  DeleteObject(wide);
}

// Drawing the same text again in another colour draws it in that colour, and the same text in
// the same colour gives the same pixels.
TEST_F(TextTest, TheSameTextDrawnAgainTakesTheNewColour) {
  HFONT font = Font(L"Verdana", 13, FW_BOLD);
  // Each call draws on a fresh canvas with the one shared font, so an earlier drawing can
  // influence a later one only through what the text code itself remembers. The result holds the
  // pixels row by row, which lets two drawings be compared as vectors.
  const auto draw = [&](COLORREF colour) {
    Canvas canvas(60, 16);
    HGDIOBJ old = SelectObject(canvas.dc, font);
    SetTextColor(canvas.dc, colour);
    RECT rect{0, 0, 60, 16};
    DrawTextW(canvas.dc, L"Beat", -1, &rect, DT_LEFT | DT_TOP | DT_SINGLELINE);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 60; ++x) pixels.push_back(GetPixel(canvas.dc, x, y));
    }
    SelectObject(canvas.dc, old);
    return pixels;
  };
  // Looks for the exact colour, so a blended pixel at the edge of a stroke does not count.
  const auto has = [](const std::vector<COLORREF>& pixels, COLORREF colour) {
    return std::find(pixels.begin(), pixels.end(), colour) != pixels.end();
  };
  const std::vector<COLORREF> red = draw(RGB(255, 0, 0));
  const std::vector<COLORREF> blue = draw(RGB(0, 0, 255));
  EXPECT_TRUE(has(red, RGB(255, 0, 0)));
  // Red here would mean that glyphs kept from the first drawing were reused with their old colour.
  EXPECT_FALSE(has(blue, RGB(255, 0, 0)));
  EXPECT_TRUE(has(blue, RGB(0, 0, 255)));
  // Red once more after blue: the change of colour must leave nothing behind either.
  EXPECT_EQ(draw(RGB(255, 0, 0)), red);
  DeleteObject(font);
}

// Both fonts ask for the same cell height, so the difference in width comes from the face and
// weight each request resolves to.
TEST_F(TextTest, ImpactResolvesToANarrowerBoldFaceThanVerdana) {
  Canvas canvas(10, 10);
  SIZE impact, verdana;
  HFONT condensed = Font(L"Impact", 13, FW_NORMAL);
  HFONT bold = Font(L"Verdana", 13, FW_BOLD);
  HGDIOBJ old = SelectObject(canvas.dc, condensed);
  GetTextExtentPoint32(canvas.dc, L"Light Meditation", -1, &impact);
  SelectObject(canvas.dc, bold);
  GetTextExtentPoint32(canvas.dc, L"Light Meditation", -1, &verdana);
  SelectObject(canvas.dc, old);
  DeleteObject(condensed);
  DeleteObject(bold);
  EXPECT_LT(impact.cx, verdana.cx);
}

// Each case runs twice over the same rectangle: DT_CALCRECT for the height the text needs, then a
// real drawing whose ink shows where the lines went.
TEST_F(TextTest, DrawTextPlacesLinesAsTheFlagsSay) {
  TEXTMETRIC metrics;
  {
    // No case selects a font, so a fresh canvas has the font they all draw with, and its height is
    // the unit for the expected heights.
    Canvas probe(10, 10);
    GetTextMetrics(probe.dc, &metrics);
  }
  const int line = metrics.tmHeight;
  struct Case {
    const char* name;
    const wchar_t* text;
    UINT flags;
    // 0 stands for a count that depends on the font; such a case is checked against bounds
    // instead. "one\ntwo\n\nfour\n" counts 4: the empty line takes a row, the final line feed adds
    // none.
    int lines;     // expected height in lines (DT_CALCRECT)
    bool atTop;    // ink starts in the first line
    bool atRight;  // ink ends near the right edge
  };
  const Case cases[] = {
      {"vcenter without singleline stays at the top", L"00:00", DT_VCENTER, 1, true, false},
      {"vcenter with singleline centres", L"00:00", DT_VCENTER | DT_SINGLELINE, 1, false, false},
      {"right alignment", L"12.50 Hz", DT_VCENTER | DT_RIGHT, 1, true, true},
      {"line feeds break", L"one\ntwo\n\nfour\n", 0, 4, true, false},
      {"word break wraps at spaces",
       L"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda", DT_WORDBREAK, 0, true,
       false},
  };
  for (const Case& c : cases) {
    Canvas canvas(100, 120);
    RECT rect{0, 0, 100, 120};
    RECT measured = rect;
    // DT_CALCRECT writes its result into the rectangle and draws nothing. It gets a copy, so that
    // the drawing below still has the full 100 by 120 to align in.
    const int height = DrawTextW(canvas.dc, c.text, -1, &measured, c.flags | DT_CALCRECT);
    if (c.lines > 0) {
      EXPECT_EQ(height, c.lines * line) << c.name;
    } else {
      // The text must wrap onto at least three lines, and no line may be wider than the rectangle.
      EXPECT_GE(height, 3 * line) << c.name;
      EXPECT_LE(measured.right, 100) << c.name;
    }
    DrawTextW(canvas.dc, c.text, -1, &rect, c.flags);
    const RECT ink = Ink(canvas.dc, 100, 120, RGB(255, 255, 255));
    // With a line of 16, text centred in 120 rows starts near row 52, well below the first line;
    // text at the top has ink before row 16.
    EXPECT_EQ(ink.top < line, c.atTop) << c.name;
    // The limit is 97, not 100, as a glyph may leave a few blank columns at its right side.
    EXPECT_EQ(ink.right >= 97, c.atRight) << c.name;
  }
}

// The wrapped text needs more than the 20 rows it is given. Ink and RECT both exclude their right
// and bottom, so the sides compare directly.
TEST_F(TextTest, TextIsClippedToItsRectangle) {
  Canvas canvas(100, 100);
  RECT rect{10, 10, 90, 30};
  DrawTextW(canvas.dc, L"a long description that needs several lines to fit", -1, &rect,
            DT_WORDBREAK);
  const RECT ink = Ink(canvas.dc, 100, 100, RGB(255, 255, 255));
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 30);
  EXPECT_LE(ink.right, 90);
}

// A window with text, buttons and a drop-down list, saved for a person to look at
// (PULSEWELL_UI_SCREENSHOT names the file).
TEST_F(TextTest, ComposedScreenShowsTextButtonsAndTheList) {
  // Returning true makes `*answer` the result of the message; false passes it on to DefWindowProc.
  Handler() = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
    if (message == WM_PAINT) {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      // The last pixel check of this test compares with this same colour, so the two must change
      // together. The brush is static: the first paint makes it and later ones reuse it.
      static HBRUSH panel = CreateSolidBrush(RGB(0, 98, 195));
      RECT client;
      GetClientRect(window, &client);
      FillRect(dc, &client, panel);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 255, 255));
      static HFONT description = Font(L"Impact", 13, FW_NORMAL);
      HGDIOBJ old = SelectObject(dc, description);
      RECT text{20, 40, 225, 130};
      DrawTextW(dc, L"A gentle descent into relaxation. Settle in and let the tones carry you.", -1,
                &text, DT_WORDBREAK);
      static HFONT status = Font(L"Verdana", 18, FW_BOLD);
      SelectObject(dc, status);
      RECT volume{180, 190, 230, 215};
      DrawTextW(dc, L"50%", -1, &volume, DT_VCENTER);
      RECT beat{85, 190, 155, 215};
      DrawTextW(dc, L"12.50 Hz", -1, &beat, DT_VCENTER | DT_RIGHT);
      // Puts back the font the context came with, after two others were selected, before EndPaint
      // gives the context up.
      SelectObject(dc, old);
      EndPaint(window, &paint);
      *answer = 0;
      return true;
    }
    if (message == WM_DRAWITEM) {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // The pressed colour is what the check on the button's corner looks for.
      HBRUSH brush = CreateSolidBrush((item->itemState & ODS_SELECTED) ? RGB(255, 200, 0)
                                                                       : RGB(200, 200, 200));
      FillRect(item->hDC, &item->rcItem, brush);
      DeleteObject(brush);
      *answer = TRUE;
      return true;
    }
    if (message == WM_CTLCOLOREDIT) {
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      // The control paints with the returned brush after this handler is done, so it must outlive
      // the call.
      static HBRUSH panel = CreateSolidBrush(RGB(0, 98, 195));
      *answer = reinterpret_cast<LRESULT>(panel);
      return true;
    }
    return false;
  };
  HWND window = MakeTopLevel();
  CreateWindowEx(0, L"Button", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 62, 227, 58, 58, window,
                 110, nullptr, nullptr);
  // For a drop-down list the height of 100 includes the opened list, not just the closed field.
  HWND list = CreateWindowEx(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 25, 5,
                             175, 100, window, 115, nullptr, nullptr);
  for (const wchar_t* name : {L"Light Meditation (15m)", L"Deep Meditation (30m)"}) {
    SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  SendMessage(list, CB_SETCURSEL, 0, 0);
  // Lets the first paints finish before any input arrives.
  Settle();
  HostPointerDown(70, 240);  // the button shows pressed
  HostTap(60, 12);           // and the list is open over the panel
  Settle();
  const ScreenImage screen = HostCaptureScreen();
  // One pixel inside the button's corner at (62, 227).
  EXPECT_EQ(screen.Pixel(63, 228), RGB(255, 200, 0));
  // Right of the second row's text, where only the open list can cover the panel.
  EXPECT_NE(screen.Pixel(150, 50), RGB(0, 98, 195)) << "the open list covers the panel";
  if (const char* path = std::getenv("PULSEWELL_UI_SCREENSHOT")) {
    EXPECT_TRUE(HostSaveScreenshot(path)) << HostError();
  }
}

}  // namespace
}  // namespace pulsewell::platform::test
