// The user-interface thread's message queue and loop, and timers delivered by the loop.
// The thread that first uses these functions (the one that builds the SequencePlayer and then
// runs the entry function) is the user-interface thread. PostMessage, PostQuitMessage and
// invalidation may be called from any thread and wake the loop; GetMessage, DispatchMessage
// and the timers belong to the user-interface thread. Timer callbacks run inside
// DispatchMessage on that thread.
#pragma once

#include <cstdint>

namespace platform {

struct Window;
using HWND = Window*;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;

struct POINT {
  int32_t x;
  int32_t y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  uint32_t time;
  POINT pt;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_TIMER = 0x0113;

using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, uint32_t tickCount);

// A periodic timer. With no window, the id is chosen by the layer and returned (0 on failure);
// the callback runs when the loop dispatches the tick. Ticks do not pile up: at most one is
// pending per timer.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC callback);
bool KillTimer(HWND window, UINT_PTR id);

// Waits for the next message of the user-interface thread; returns 0 for WM_QUIT (its wParam
// is the exit code), -1 on error, otherwise non-zero.
int GetMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax);
// Like GetMessage without waiting; removes the message when `remove` is true.
bool PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove);
bool TranslateMessage(const MSG* message);
LRESULT DispatchMessage(const MSG* message);
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

}  // namespace platform
