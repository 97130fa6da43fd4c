// The desktop host of the window system: the one SDL window that shows the emulated screen,
// drawn at a whole scale (every logical pixel is scale × scale of the display's, shown 1:1),
// its input mapped back to the screen, and the layer's own rotation key.
//
// Threads: user-interface thread only.
//
// Start: HostInit brings the host window up (hidden until a top-level window shows) and
// installs the host into the window system; after HostShutdown the next top-level window
// brings it up again. Before HostInit, the queue and timers work without any video (the
// program's static construction sets a timer before main) and top-level windows fail. The scale
// is chosen when the host comes up, from PULSEWELL_SCALE or the display (scale_choice.h).
// SDL_VIDEODRIVER=offscreen works (tests).
//
// Input: a press, drag and release of the left mouse button (or a touch) are the stylus;
// keys go to the focus window as WM_KEYDOWN/WM_KEYUP (TranslateMessage adds WM_CHAR).
// Ctrl+R rotates the emulated screen between 240×320 and 320×240: the host window is
// resized, every full-screen window (CW_USEDEFAULT, SHFullScreen, SHIDIF_SIZEDLGFULLSCREEN)
// is sized to the new screen and gets WM_SIZE, and every top-level window gets
// WM_SETTINGCHANGE. Closing the host window sends WM_CLOSE to the first top-level window.
//
// Presentation happens when the loop runs out of work, never in a busy loop.
#pragma once

#include <string>

namespace pulsewell::platform {

// Brings up SDL video, SDL_ttf and the host window (hidden until a top-level window shows).
// Idempotent. False with HostError() telling why (no display, for instance).
bool HostInit();
const std::string& HostError();
// Destroys every window, then closes the host window, SDL_ttf and SDL video; the queue and
// timers keep working. For tests that run several lives in one process.
void HostShutdown();

int HostScale();
bool HostIsLandscape();
// What Ctrl+R does.
void HostRotateScreen();

}  // namespace pulsewell::platform
