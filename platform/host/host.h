// The host side of the window system: the one SDL window that shows the emulated screen,
// drawn at a whole scale (every logical pixel is scale × scale of the display's, shown 1:1),
// its input mapped back to the screen, the layer's own rotation key, and what tests need to
// look at and drive the screen.
//
// Threads: user-interface thread only.
//
// Start: the host window comes up with the first top-level window, or earlier with HostInit.
// Before that, the queue and timers work without any video (the program's static
// construction sets a timer before main). The scale is chosen when the host comes up, from
// PULSEWELL_SCALE or the display (scale_choice.h). SDL_VIDEODRIVER=offscreen works (tests).
//
// Input: a press, drag and release of the left mouse button (or a touch) are the stylus;
// keys go to the focus window as WM_KEYDOWN/WM_KEYUP (TranslateMessage adds WM_CHAR).
// Ctrl+R rotates the emulated screen between 240×320 and 320×240: the host window is
// resized, every full-screen window (CW_USEDEFAULT, SHFullScreen, SHIDIF_SIZEDLGFULLSCREEN)
// is sized to the new screen and gets WM_SIZE, and every top-level window gets
// WM_SETTINGCHANGE. Closing the host window sends WM_CLOSE to the main (first top-level)
// window.
//
// Presentation happens when the loop runs out of work, never in a busy loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message/types.h"

namespace pulsewell::platform {

// Brings up SDL video, SDL_ttf and the host window (hidden until a top-level window shows).
// Idempotent. False with HostError() telling why (no display, for instance).
bool HostInit();
const std::string& HostError();
bool HostIsUp();
// Destroys every window, then closes the host window, SDL_ttf and SDL video; the queue and
// timers keep working. For tests that run several lives in one process.
void HostShutdown();

int HostScale();
inline constexpr int kScreenShortSide = 240;
inline constexpr int kScreenLongSide = 320;
bool HostIsLandscape();
// What Ctrl+R does.
void HostRotateScreen();

// The composed emulated screen as tightly packed 8-bit RGB rows, top row first, in the
// display's pixels (`scale` to each logical pixel, each way).
struct ScreenImage {
  int width = 0;
  int height = 0;
  int scale = 1;
  std::vector<uint8_t> rgb;
  // 0x00BBGGRR of one pixel, CLR_INVALID-like 0xFFFFFFFF outside.
  uint32_t Pixel(int x, int y) const;
};
ScreenImage HostCaptureScreen();
// Writes the composed screen as a BMP file; false with HostError() on failure.
bool HostSaveScreenshot(const std::string& path);

// Synthetic input at emulated-screen coordinates, queued exactly like the host's own events
// (so capture, hit testing and disabled windows apply). `ctrl` holds Control for the key.
void HostPointerDown(int x, int y);
void HostPointerMove(int x, int y);
void HostPointerUp(int x, int y);
void HostTap(int x, int y);                     // down and up at one point
void HostKeyPress(UINT virtualKey, bool ctrl);  // down and up

// Dispatches every pending message (posted, input, paint, due timers) until none is left,
// then presents. Does not wait. Returns false when WM_QUIT was found (it is posted again).
bool HostRunUntilIdle();

}  // namespace pulsewell::platform
