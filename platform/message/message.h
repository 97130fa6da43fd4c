// The user-interface thread's message queue and loop, and timers delivered by the loop.
//
// Threads. The thread that first uses these functions (the one that builds the
// SequencePlayer during static construction and then runs the entry function) is the
// user-interface thread; the queue and the timers work from then on, before any window or
// the host window exists. PostMessage, PostQuitMessage and InvalidateRect (window.h) may be
// called from any thread and wake the loop. GetMessage, PeekMessage, DispatchMessage,
// SendMessage and the timers belong to the user-interface thread. Timer callbacks and window
// procedures run inside DispatchMessage or SendMessage on that thread.
//
// Order of retrieval: posted messages and input (in arrival order), then WM_PAINT for a
// window with an update region, then WM_TIMER for a due timer. Paint and timer messages are
// generated when retrieved, so at most one of each is ever pending per window or timer.
// When nothing is pending the loop presents the emulated screen and blocks until a post,
// an input event or the next timer deadline.
#pragma once

#include <cstdint>

#include "platform/message/types.h"

namespace pulsewell::platform {

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  uint32_t time;
  POINT pt;
};

// Message numbers, the device's values.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
// A press held in the window ends without its release (the window is being disabled).
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
// wParam: the rotation in the high word (signed, kWheelDelta a notch, positive away from the
// user); lParam: the pointer in screen coordinates.
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr int kWheelDelta = 120;
inline constexpr UINT WM_USER = 0x0400;

// WM_SIZE wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
// WM_ACTIVATE low word.
inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;
// WM_LBUTTONDOWN/UP/MOUSEMOVE wParam.
inline constexpr WPARAM MK_LBUTTON = 0x0001;

// WM_KEYDOWN lParam: bit 30 set when the key was already down, an auto-repeat of a held key.
inline constexpr LPARAM kKeyWasDown = LPARAM{1} << 30;
// WM_KEYDOWN/UP and WM_CHAR lParam, in bits the device leaves reserved: the modifiers held when
// the key went down. The input is taken in batches, so by the time a message is read the live
// state (GetKeyState) may already have Control released; shortcuts go by these bits.
inline constexpr LPARAM kKeyControlHeld = LPARAM{1} << 25;
inline constexpr LPARAM kKeyShiftHeld = LPARAM{1} << 26;
inline constexpr LPARAM kKeyAltHeld = LPARAM{1} << 27;

// Virtual keys of WM_KEYDOWN/WM_KEYUP; letters and digits are their upper-case ASCII codes.
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_ADD = 0x6B;  // keypad +
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_SUBTRACT = 0x6D;   // keypad −
inline constexpr UINT VK_OEM_PLUS = 0xBB;   // the key of "=" and "+" (or of "+" alone)
inline constexpr UINT VK_OEM_MINUS = 0xBD;  // the key of "-"

using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, uint32_t tickCount);

// A periodic timer. With no window, the id is chosen by the layer and returned (0 on failure);
// with a window, `id` names the timer of that window (setting it again restarts it) and is
// returned. The callback runs when the loop dispatches the tick; without a callback the
// window's procedure gets WM_TIMER with the id in wParam. Ticks do not pile up: at most one
// is pending per timer. User-interface thread only (also during static construction).
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC callback);
bool KillTimer(HWND window, UINT_PTR id);

// Waits for the next message of the user-interface thread; returns 0 for WM_QUIT (its wParam
// is the exit code), -1 on error, otherwise non-zero. `window` and the filter range select
// messages as on the device (null and 0, 0 take everything).
int GetMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax);
// Like GetMessage without waiting; removes the message when `remove` is true.
bool PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove);
inline constexpr bool PM_NOREMOVE = false;
inline constexpr bool PM_REMOVE = true;
// Modifier state of the keyboard as the layer last saw it: bit 15 set while held. Any thread.
int16_t GetKeyState(int virtualKey);
// Posts WM_CHAR after a WM_KEYDOWN that stands for a character; true when it did.
bool TranslateMessage(const MSG* message);
// Calls the destination's procedure (or a WM_TIMER's callback) and returns its answer.
LRESULT DispatchMessage(const MSG* message);
// Any thread. A null window posts a thread message that GetMessage returns with hwnd null.
// False when the window no longer exists.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Any thread. GetMessage returns 0 once the queue holds nothing posted before it.
void PostQuitMessage(int exitCode);
// Calls the window's procedure at once and returns its answer (0 for a destroyed window).
// User-interface thread only.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Whether the calling thread is the user-interface thread (the first user of the queue).
bool IsUserInterfaceThread();

}  // namespace pulsewell::platform
