// What the program measures does not depend on the scale the window system draws at: metrics,
// text extents and layouts, window and bitmap sizes, scroll positions and the pixels that
// solid drawing reaches, in logical pixels, are the same at scales 1, 2 and 3. Text drawn at a
// finer scale keeps the spaces between its words.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/testing/host_driver.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"

namespace pulsewell::platform {
namespace {

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// One life of the window system at `scale`, on SDL's offscreen display, with a white
// full-screen window of `style`; `window` stays null when the host did not start.
class WindowSystemAt {
 public:
  WindowSystemAt(int scale, DWORD style) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("PULSEWELL_SCALE", std::to_string(scale).c_str(), 1);
    started = HostInit();
    if (!started || HostScale() != scale) {
      ADD_FAILURE() << "no host at scale " << scale << ": " << HostError();
      return;
    }
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = PlainProc;
    windowClass.hbrBackground = GetStockObject(WHITE_BRUSH);
    windowClass.lpszClassName = kClassName;
    RegisterClass(&windowClass);
    window =
        CreateWindowEx(0, kClassName, L"", WS_VISIBLE | style, CW_USEDEFAULT, CW_USEDEFAULT,
                       CW_USEDEFAULT, CW_USEDEFAULT, nullptr, 0, GetModuleHandle(nullptr), nullptr);
  }
  ~WindowSystemAt() {
    if (started) HostShutdown();
    UnregisterClass(kClassName, GetModuleHandle(nullptr));
    setenv("PULSEWELL_SCALE", "1", 1);
  }
  WindowSystemAt(const WindowSystemAt&) = delete;
  WindowSystemAt& operator=(const WindowSystemAt&) = delete;

  HWND window = nullptr;

 private:
  static constexpr const wchar_t* kClassName = L"ScaleMetrics";
  bool started = false;
};

// Everything measured in one life of the window system at `scale`, as one list of numbers.
std::vector<int> MeasureAt(int scale) {
  WindowSystemAt system(scale, WS_VSCROLL);
  std::vector<int> seen;
  HWND window = system.window;
  if (window == nullptr) return seen;
  for (int metric : {SM_CXSCREEN, SM_CYSCREEN, SM_CXVSCROLL, SM_CYCAPTION, SM_CXICON}) {
    seen.push_back(GetSystemMetrics(metric));
  }
  RECT client{};
  GetClientRect(window, &client);
  seen.insert(seen.end(), {client.right, client.bottom});

  HDC dc = GetDC(window);
  LOGFONT impact{};
  impact.lfHeight = 13;
  wcsncpy(impact.lfFaceName, L"Impact", LF_FACESIZE - 1);
  HFONT fonts[] = {static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), CreateFontIndirect(&impact)};
  for (HFONT font : fonts) {
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    seen.insert(seen.end(), {metrics.tmHeight, metrics.tmAscent, metrics.tmAveCharWidth});
    SIZE extent{};
    GetTextExtentPoint32(dc, L"Accelerated Learning (30m)", -1, &extent);
    seen.insert(seen.end(), {extent.cx, extent.cy});
    RECT layout{0, 0, 205, 0};
    DrawTextW(dc,
              L"Moves from everyday beta state down to high alpha state (12Hz) for accelerated "
              L"learning. Then restores to highly alert beta state (15Hz).",
              -1, &layout, DT_WORDBREAK | DT_CALCRECT);
    seen.insert(seen.end(), {layout.right, layout.bottom});
    SelectObject(dc, previous);
  }
  DeleteObject(fonts[1]);

  // A one-pixel frame and a filled square land on the same logical pixels.
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(dc, red);
  Rectangle(dc, 10, 10, 20, 20);
  SetPixel(dc, 30, 30, RGB(0, 0, 255));
  for (POINT p :
       {POINT{10, 10}, POINT{11, 11}, POINT{19, 15}, POINT{20, 15}, POINT{30, 30}, POINT{31, 30}}) {
    seen.push_back(static_cast<int>(GetPixel(dc, p.x, p.y)));
  }
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
  ReleaseDC(window, dc);

  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 240, 650);
  BITMAP info{};
  GetObject(bitmap, sizeof info, &info);
  seen.insert(seen.end(), {info.bmWidth, info.bmHeight});
  DeleteObject(bitmap);

  SCROLLINFO scroll{sizeof scroll, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 49, 22, 30, 0};
  seen.push_back(SetScrollInfo(window, SB_VERT, &scroll, true));
  return seen;
}

// The widest run of blank display columns inside the ink of `text`, drawn at `scale` in the
// preset list's face.
int WidestGapAt(int scale, const wchar_t* text) {
  WindowSystemAt system(scale, 0);
  HWND window = system.window;
  if (window == nullptr) return 0;
  HostRunUntilIdle();
  LOGFONT condensed{};
  condensed.lfHeight = 13;
  wcsncpy(condensed.lfFaceName, L"DejaVu Sans Condensed", LF_FACESIZE - 1);
  HFONT font = CreateFontIndirect(&condensed);
  HDC dc = GetDC(window);
  HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  RECT line{10, 10, 200, 30};
  DrawTextW(dc, text, -1, &line, DT_SINGLELINE);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  DeleteObject(font);
  HostRunUntilIdle();
  const ScreenImage image = HostCaptureScreen();
  int widest = 0;
  int lastInked = -1;
  for (int x = 0; x < 200 * scale; ++x) {
    bool inked = false;
    for (int y = 10 * scale; y < 26 * scale && !inked; ++y) inked = image.Pixel(x, y) != 0xFFFFFF;
    if (!inked) continue;
    if (lastInked >= 0) widest = std::max(widest, x - lastInked - 1);
    lastInked = x;
  }
  return widest;
}

// Hinting sets a word of the small logical face narrower, against its size, than the finer
// face; placed where the logical face puts them, finer words must still leave their spaces.
TEST(ScaledText, WordsKeepTheSpaceBetweenThem) {
  for (const wchar_t* text : {L"Enhanced Creativity", L"Accelerated Learning"}) {
    const int logical = WidestGapAt(1, text);
    ASSERT_GT(logical, 0);
    for (int scale : {2, 3}) {
      EXPECT_GE(WidestGapAt(scale, text), scale * logical * 3 / 4)
          << ::testing::PrintToString(std::wstring(text)) << " at scale " << scale;
    }
  }
}

TEST(ScaleMetrics, WhatTheProgramMeasuresIsTheSameAtEveryScale) {
  const std::vector<int> atOne = MeasureAt(1);
  ASSERT_FALSE(atOne.empty());
  for (int scale : {2, 3}) EXPECT_EQ(MeasureAt(scale), atOne) << "at scale " << scale;
}

}  // namespace
}  // namespace pulsewell::platform
