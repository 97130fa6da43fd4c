// What the program measures does not depend on the scale the window system draws at: metrics,
// text extents and layouts, window and bitmap sizes, scroll positions and the pixels that
// solid drawing reaches, in logical pixels, are the same at scales 1, 2 and 3. Text drawn at a
// finer scale keeps its word gaps in proportion.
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

// Inked more than half: a column an edge of a letter only tints counts as blank at every
// scale alike.
bool Dark(uint32_t pixel) {
  return (pixel & 0xFF) + (pixel >> 8 & 0xFF) + (pixel >> 16 & 0xFF) < 3 * 128;
}

// The blank runs of display columns between the words of `text`, left to right, drawn at
// `scale` in `face` (13 px cell): the widest runs inside its ink, one fewer than its words.
std::vector<int> WordGapsAt(int scale, const wchar_t* face, const wchar_t* text) {
  WindowSystemAt system(scale, 0);
  HWND window = system.window;
  if (window == nullptr) return {};
  HostRunUntilIdle();
  LOGFONT logFont{};
  logFont.lfHeight = 13;
  wcsncpy(logFont.lfFaceName, face, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirect(&logFont);
  HDC dc = GetDC(window);
  HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  RECT line{10, 10, 230, 30};
  DrawTextW(dc, text, -1, &line, DT_SINGLELINE);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  DeleteObject(font);
  HostRunUntilIdle();
  const ScreenImage image = HostCaptureScreen();
  struct Run {
    int x;
    int width;
  };
  std::vector<Run> runs;
  int lastInked = -1;
  for (int x = 0; x < 230 * scale; ++x) {
    bool inked = false;
    for (int y = 10 * scale; y < 26 * scale && !inked; ++y) inked = Dark(image.Pixel(x, y));
    if (!inked) continue;
    if (lastInked >= 0 && x - lastInked > 1) runs.push_back(Run{lastInked + 1, x - lastInked - 1});
    lastInked = x;
  }
  const size_t words = std::count(text, text + wcslen(text), L' ') + 1;
  std::stable_sort(runs.begin(), runs.end(), [](Run a, Run b) { return a.width > b.width; });
  runs.resize(std::min(runs.size(), words - 1));
  std::sort(runs.begin(), runs.end(), [](Run a, Run b) { return a.x < b.x; });
  std::vector<int> gaps;
  for (Run run : runs) gaps.push_back(run.width);
  return gaps;
}

// Each line is set at a finer scale as at scale 1, its word gaps scaled with it: hinting sets
// a small face's words narrower or wider, against its size, than the finer face, so words
// drawn whole from where the logical face starts them would leave doubled gaps or run
// together. Hinting also rounds each letter's edge to a whole pixel of its own face, so
// either side of a gap may lie up to `scale` display pixels from the scaled edge.
TEST(ScaledText, WordGapsScaleWithTheText) {
  const wchar_t* faces[] = {L"DejaVu Sans Condensed", L"Impact"};
  const wchar_t* texts[] = {L"Enhanced Creativity (15m)", L"Accelerated Learning (30m)",
                            L"Moves from everyday beta state down"};
  for (const wchar_t* face : faces) {
    for (const wchar_t* text : texts) {
      const std::vector<int> logical = WordGapsAt(1, face, text);
      ASSERT_EQ(logical.size(), static_cast<size_t>(std::count(text, text + wcslen(text), L' ')));
      for (int scale : {2, 3, 4}) {
        const std::vector<int> fine = WordGapsAt(scale, face, text);
        ASSERT_EQ(fine.size(), logical.size());
        for (size_t k = 0; k < fine.size(); ++k) {
          EXPECT_NEAR(fine[k], scale * logical[k], 2 * scale)
              << ::testing::PrintToString(std::wstring(text)) << " in " << face << ", gap " << k
              << " at scale " << scale;
        }
      }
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
