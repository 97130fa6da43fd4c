// The contract between the window system and the host that shows its screen (on the desktop,
// platform/host). The window system composes the emulated screen and routes stylus and key
// input to its windows; the host puts the composed screen on the display, turns the display's
// events into stylus and key input, and lets the message loop wait for them. The window system
// never calls a host directly: the host installs itself here, so the device's half of the layer
// could run on another host unchanged. Not for the program's use.
//
// Threads: user-interface thread, except ScreenHost::wake (any thread).
#pragma once

#include <SDL.h>

#include <string>

#include "platform/message/types.h"

namespace pulsewell::platform {

inline constexpr int kScreenShortSide = 240;
inline constexpr int kScreenLongSide = 320;

struct ScreenHost {
  // Brings the host up when it is not (the first top-level window needs it); false when it
  // cannot, for instance without a display.
  bool (*start)();
  // A top-level window was shown or brought to the front.
  void (*show)();
  void (*setTitle)(const std::string& utf8);
  // The main window's class icon (ARGB), for the desktop's task bar and window list.
  void (*setIcon)(SDL_Surface* icon);
  // Turns pending display events into stylus and key input.
  void (*pumpInput)();
  // Puts the composed screen on the display when it changed.
  void (*present)();
  // Blocks until a display event, a wake or the timeout (−1: none).
  void (*waitForEvents)(int timeoutMs);
  // Any thread, called with the message queue's lock held: makes waitForEvents return.
  void (*wake)();
};

// Installs the host and lets the message loop paint, call procedures and wait in it.
void InstallScreenHost(const ScreenHost* host);
// Destroys every window, detaches the loop from the host (the queue and the timers keep
// working) and returns the screen to portrait. The host stays installed: the next top-level
// window starts it again.
void CloseScreen();

// The emulated screen: its size in logical pixels (portrait 240×320 or landscape 320×240),
// the part of it that changed since the last TakeScreenDirty (any thread may mark it), and
// the composed picture of every shown window (owned by the window system, valid until the
// next call).
SIZE ScreenSize();
void SetScreenSize(SIZE size);
void MarkScreenDirty();                  // all of it
void MarkScreenDirty(const RECT& area);  // logical screen coordinates
// The bounding box of what changed, clipped to the screen; false (and `area` empty) when
// nothing did. Clears it.
bool TakeScreenDirty(RECT* area);
SDL_Surface* ComposeScreen();
// Composes only `area` (logical screen coordinates); the rest keeps the last composition.
SDL_Surface* ComposeScreenArea(const RECT& area);
// Display pixels per logical pixel, each way: every window, the composed screen (ScreenSize()
// × scale) and new bitmaps are drawn at it. The host sets it when it comes up, before any
// window exists; CloseScreen returns it to 1.
void SetDrawingScale(int scale);
int DrawingScale();
// Has the host put the composed screen on the display, when it changed.
void PresentScreen();
// After a rotation: sizes full-screen windows to the screen and sends WM_SETTINGCHANGE.
void ResizeForRotation();

// Input at emulated-screen coordinates, routed as the device does: to the captured window, or
// the enabled window under the stylus; keys to the focus window, else the active one, else the
// first top-level window. Each is queued in arrival order with posted messages.
void RouteStylusDown(POINT screenPoint);
void RouteStylusMove(POINT screenPoint);
void RouteStylusUp(POINT screenPoint);
// A key held down repeats with `repeat` set: bit 30 of lParam, the key's previous state, as the
// device marks auto-repeat.
void RouteKey(UINT virtualKey, bool down, bool repeat = false);
// A turn of the mouse wheel by whole notches (positive away from the user): WM_MOUSEWHEEL to
// the window keys go to.
void RouteWheel(int notches);
// The user closed the host's window: WM_CLOSE to the first top-level window, or quit.
void RouteCloseRequest();

}  // namespace pulsewell::platform
