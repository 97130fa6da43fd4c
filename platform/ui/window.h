// Windows: classes with a procedure, top-level and child windows, showing, moving (also in
// deferred batches), enabling, focus, invalidation and the paint cycle's bookkeeping, window
// scrolling and the system metrics of the emulated screen.
//
// Threads. Everything here belongs to the user-interface thread except InvalidateRect, which
// any thread may call (the repaint thread and the sequencer do); it is a no-op for a
// destroyed window and wakes the loop.
//
// Semantics kept from the device: every window clips its children and siblings (each window
// keeps its own pixels; the screen is composed from them in z-order); the update region
// accumulates every invalidated rectangle (not their bounding box) and remembers whether
// any of them asked for erasing; BeginPaint (gdi.h) erases with the class brush when asked
// (WM_ERASEBKGND), clips all drawing to the update region and validates it.
//
// The host window comes up with the first top-level window (or HostInit, host.h). The first
// top-level window is the main window: its title is the host window's title and closing the
// host window sends it WM_CLOSE. CW_USEDEFAULT for a top-level window fills the emulated
// screen; there is no taskbar on this screen, so "full screen" is the whole screen.
#pragma once

#include <cstdint>

#include "platform/message/message.h"
#include "platform/message/types.h"

namespace pulsewell::platform {

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  void* hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// Extended styles.
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_CAPTIONOKBTN = 0x80000000;

inline constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000);

// Handed to WM_CREATE in lParam.
struct CREATESTRUCT {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int32_t cy;
  int32_t cx;
  int32_t y;
  int32_t x;
  DWORD style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

// Registers a class for the module. Returns a non-zero atom, 0 when the name is taken or the
// class has no name or procedure. Class names compare without regard to case.
uint16_t RegisterClass(const WNDCLASS* windowClass);
bool UnregisterClass(LPCWSTR className, HINSTANCE instance);

// Creates a window; `menuOrId` is the child's id for WS_CHILD. Sends WM_CREATE (a -1 answer
// destroys the window and fails), then shows it if WS_VISIBLE. Null on failure (unknown
// class, a child without a parent, the host window failing to come up).
HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int32_t x,
                    int32_t y, int32_t width, int32_t height, HWND parent, HMENU menuOrId,
                    HINSTANCE instance, void* param);
// Sends WM_DESTROY to the window, then to its children; owned pop-ups go first.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);

// The default handling: WM_CLOSE destroys, WM_ERASEBKGND fills with the class brush,
// WM_PAINT validates, WM_SETTEXT/WM_GETTEXT keep the window text, others answer 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;
// Returns whether the window was visible before.
bool ShowWindow(HWND window, int command);
bool IsWindowVisible(HWND window);
// Sends WM_PAINT at once when the window has an update region.
bool UpdateWindow(HWND window);

// Any thread. Adds `rect` (client coordinates; null for the whole client area) to the update
// region; `erase` asks for WM_ERASEBKGND before the next paint. Wakes the loop.
bool InvalidateRect(HWND window, const RECT* rect, bool erase);
bool ValidateRect(HWND window, const RECT* rect);
// The bounding box of the update region in client coordinates; false when it is empty.
// With `erase`, a pending erase is carried out now.
bool GetUpdateRect(HWND window, RECT* rect, bool erase);

bool GetClientRect(HWND window, RECT* rect);
// In screen coordinates.
bool GetWindowRect(HWND window, RECT* rect);
bool ClientToScreen(HWND window, POINT* point);
bool ScreenToClient(HWND window, POINT* point);

// SetWindowPos flags.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline const HWND HWND_TOP = nullptr;
// Positions are in the parent's client coordinates (the screen's for top-level windows).
// A size change invalidates the window (erasing) and sends WM_SIZE with the new client size;
// a move sends WM_MOVE. A drop-down list takes the height as its opened height and keeps
// its field's height.
bool SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width,
                  int32_t height, UINT flags);

// Deferred moves: queue several SetWindowPos calls and apply them together. Begin reserves
// room for `count` moves (the batch grows past it); End applies every queued move, then
// releases the batch. DeferWindowPos returns the batch to pass on, or null when the window
// is not a window (the batch is then released, as on the device).
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP batch, HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width,
                    int32_t height, UINT flags);
bool EndDeferWindowPos(HDWP batch);

// Ignored input while disabled; sends WM_ENABLE. Returns whether it was disabled before.
bool EnableWindow(HWND window, bool enable);
bool IsWindowEnabled(HWND window);

HWND GetParent(HWND window);
// The child of `dialog` (or any window) with the control id, or null.
HWND GetDlgItem(HWND dialog, int id);
// A top-level window by class name and/or title (either may be null to match any).
HWND FindWindow(LPCWSTR className, LPCWSTR windowName);
// Activates a top-level window. A handle with its lowest bit set also brings forward its
// last active owned pop-up (an open dialog), as the device does.
bool SetForegroundWindow(HWND window);
HWND GetActiveWindow();
// Keyboard focus: key messages go to the focus window, or to the active window when no
// window has the focus. Returns the previous focus window.
HWND SetFocus(HWND window);
HWND GetFocus();
// Pointer capture: the captured window gets every pointer message until released. A press
// captures its target implicitly until the release.
HWND SetCapture(HWND window);
bool ReleaseCapture();
HWND GetCapture();

bool SetWindowText(HWND window, LPCWSTR text);
// Copies at most maxCount − 1 characters and a terminator; returns the characters copied.
int GetWindowText(HWND window, wchar_t* buffer, int maxCount);
int GetWindowTextLength(HWND window);

// Per-window values.
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_USERDATA = -21;
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int DWL_USER = 8;
intptr_t GetWindowLong(HWND window, int index);
// Returns the previous value. GWL_STYLE changes take effect at the next paint.
intptr_t SetWindowLong(HWND window, int index, intptr_t value);

// ScrollWindowEx flags.
inline constexpr UINT SW_SCROLLCHILDREN = 0x0001;
inline constexpr UINT SW_INVALIDATE = 0x0002;
inline constexpr UINT SW_ERASE = 0x0004;
// Moves the pixels of the client area (or of `scroll`, clipped to `clip`) by dx, dy. With
// SW_INVALIDATE the uncovered band joins the update region (erasing with SW_ERASE); the
// band's bounding box goes to `updateRect` when given. A pending update region moves along
// with the pixels. Returns the region's kind: NULLREGION (1) when nothing was uncovered,
// SIMPLEREGION (2) otherwise, ERROR (0) for a bad window. `updateRegion` is not supported
// and must be null.
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip,
                   HRGN updateRegion, RECT* updateRect, UINT flags);

// System metrics of the emulated screen and its parts.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
// Any thread. The screen's size follows rotation (240×320 or 320×240).
int GetSystemMetrics(int index);

}  // namespace pulsewell::platform
