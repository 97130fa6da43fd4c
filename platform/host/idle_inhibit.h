// The desktop side of SystemIdleTimerReset: while resets keep arriving, the screen saver and
// display blanking are held off (SDL's screen-saver suspension, which also takes the
// desktop's inhibit over D-Bus where there is one). When none has arrived for
// kIdleInhibitHoldMs, or at quit, the screen may blank again: a paused or stopped player
// does not keep the screen awake.
//
// Threads: Install and Remove on the user-interface thread, after the window system is up.
// The reset itself may come from any thread (the keep-awake thread); it records the time and
// wakes the message loop, which applies it (the host's display calls belong to that thread).
// A timer of the user-interface thread runs only while the screen saver is held off, once
// the hold may have run out: nothing wakes while the player is not playing.
#pragma once

#include <cstdint>

namespace pulsewell::platform {

inline constexpr uint32_t kIdleInhibitHoldMs = 90000;

void InstallIdleInhibit();
void RemoveIdleInhibit();

// For tests: whether the screen saver is currently held off by us.
bool IdleInhibitActive();

}  // namespace pulsewell::platform
