// Internal: how the window system plugs into the message queue. The queue works alone
// (posts, thread messages, windowless timers); once windows or the host window exist, the
// window system installs these hooks so the loop can call procedures, generate paints, take
// host input, block in the host's event wait and present. Not for the program's use.
#pragma once

#include "platform/message/message.h"

namespace pulsewell::platform::detail {

struct WindowSystemHooks {
  bool (*isWindow)(HWND window);
  LRESULT (*callProcedure)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Fills a WM_PAINT for a visible window (matching `filter` when not null) with an update
  // region; false when there is none.
  bool (*nextPaint)(HWND filter, MSG* message);
  // Turns pending host events into posted messages (user-interface thread).
  void (*pumpInput)();
  // Composes and shows the screen when it changed (user-interface thread).
  void (*present)();
  // Blocks until a host event, a Wake or the timeout (−1: none) (user-interface thread).
  void (*waitForEvents)(int timeoutMs);
  // Any thread, called with the queue's lock held: makes waitForEvents return.
  void (*wake)();
};

// Installs or removes (null) the hooks; user-interface thread.
void SetWindowSystemHooks(const WindowSystemHooks* hooks);
// Wakes the loop from any thread (after an invalidation, for instance).
void WakeMessageLoop();
// Drops every posted message and timer addressed to the window (it is being destroyed).
void ForgetWindowMessages(HWND window);
// Appends an input message (user-interface thread), keeping arrival order with posts.
void QueueInputMessage(const MSG& message);

}  // namespace pulsewell::platform::detail
