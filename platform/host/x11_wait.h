// The message loop's wait where the window is on X11: the display's connection and a wake-up
// descriptor of our own, so that a wake from another thread (an invalidation, a post) is one
// write to an eventfd instead of an event sent through the X server and back. Other video
// drivers keep SDL's own wait.
#pragma once

#include <SDL.h>

namespace pulsewell::platform::detail {

// User-interface thread: true when the window is on X11, and then X11Wait and X11Wake serve
// the loop until CloseX11Wait.
bool OpenX11Wait(SDL_Window* window);
void CloseX11Wait();

// User-interface thread: returns at once when SDL or Xlib already holds events, else once the
// display has input, X11Wake is called or `timeoutMs` (−1: none) has passed.
void X11Wait(int timeoutMs);
// Any thread.
void X11Wake();

}  // namespace pulsewell::platform::detail
