// Internal: what the host's pieces share (the window, its input, the test driver).
#pragma once

#include <SDL.h>

#include <string>

#include "platform/message/types.h"

namespace pulsewell::platform::detail {

// A key of the host's keyboard, pressed, repeated while held, or released: recorded for
// GetKeyState; Ctrl+R rotates the screen once a press, every other key goes to the window
// system.
void HostKey(UINT virtualKey, bool down, bool repeat = false);
// Turns one SDL event into the emulated screen's input (host_input.cpp).
void HandleHostInput(const SDL_Event& event, int scale);
// On the user-interface thread at each look for input: applies a keep-awake reset that has
// arrived from any thread (idle_inhibit.cpp).
void TakeIdleTimerReset();
// Sets what HostError() reports.
void SetHostError(std::string error);

}  // namespace pulsewell::platform::detail
