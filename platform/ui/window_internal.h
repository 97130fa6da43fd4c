// Internal: the window system's objects and the services its pieces share (window tree,
// update regions, device contexts, fonts, non-client parts, the screen and its host). Not for
// the program's use.
//
// Locking: RegistryLock() guards the set of live windows and every window's update region,
// pending erase and client size, which InvalidateRect touches from any thread. It is never
// held while calling a procedure or taking the queue's lock. Everything else belongs to the
// user-interface thread.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "platform/message/message.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/resource.h"
#include "platform/ui/screen_host.h"
#include "platform/ui/window.h"

namespace pulsewell::platform {

// Every surface of the layer (windows, bitmaps, the screen) has this format.
inline constexpr Uint32 kPixelFormat = SDL_PIXELFORMAT_XRGB8888;

// Everything the program sees is in logical pixels (the emulated screen's); surfaces hold
// `scale` × `scale` pixels for each logical one, so drawing happens at the display's
// resolution. Windows and the screen use DrawingScale() (screen_host.h); bitmaps and icons
// keep the scale they were made at, and copies between scales are resampled smoothly.

inline constexpr int kScrollBarWidth = 13;
inline constexpr int kCaptionHeight = 26;
inline constexpr int kIconSize = 32;

// Messages the layer posts to itself for pointer input on non-client parts (title bar OK
// button, scroll bar); DefWindowProc handles them. wParam the part, lParam window coordinates.
inline constexpr UINT kMsgNonClientDown = 0x7F01;
inline constexpr UINT kMsgNonClientMove = 0x7F02;
inline constexpr UINT kMsgNonClientUp = 0x7F03;
enum class WindowPart : int { None, Client, OkButton, Caption, ScrollBar };

// A class owns the icon it was registered with: it goes when the class is unregistered.
struct WindowClass {
  WindowClass() = default;
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;
  ~WindowClass() {
    if (icon != nullptr) DestroyIcon(icon);
  }
  std::wstring name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HBRUSH background = nullptr;
};

struct ScrollBarState {
  int minimum = 0;
  int maximum = 100;
  UINT page = 0;
  int position = 0;
  int trackPosition = 0;
  bool tracking = false;
  WORD repeatCode = 0;  // the code an arrow or track press repeats
  bool repeating = false;
  int grabOffset = 0;  // pointer offset inside the thumb while dragging
};

// State of a built-in control or dialog, owned by its window.
struct ControlState {
  virtual ~ControlState() = default;
};

struct DialogState {
  ~DialogState() {
    if (ownsFont) DeleteObject(font);
  }
  DLGPROC proc = nullptr;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  HFONT font = nullptr;
  bool ownsFont = false;  // the template's own font, made for this dialog
  int baseUnitX = 6;
  int baseUnitY = 13;
  DWORD shellFlags = 0;
};

struct Window {
  const WindowClass* windowClass = nullptr;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::wstring text;
  int id = 0;
  Window* parent = nullptr;
  Window* owner = nullptr;
  std::vector<Window*> children;  // back to front
  RECT rect{};  // window rectangle in the parent's client coordinates (screen: top-level)
  SDL_Surface* surface = nullptr;  // the whole window, non-client parts included, at DrawingScale()
  // Guarded by RegistryLock().
  std::vector<RECT> update;  // client coordinates
  bool erasePending = false;
  SIZE sharedClientSize{0, 0};

  bool visible = false;
  bool enabled = true;
  bool fullScreen = false;
  bool destroying = false;
  bool okButton = false;
  bool okPressed = false;
  intptr_t userData = 0;
  intptr_t dialogUser = 0;
  HFONT font = nullptr;
  ScrollBarState scrollBar;
  std::unique_ptr<ControlState> control;
  std::unique_ptr<DialogState> dialog;
};

struct FontFace;  // a resolved, opened font (text.cpp)

struct GdiObject {
  enum class Kind { Bitmap, Brush, Pen, Font } kind;
  bool stock = false;
  int selections = 0;              // device contexts that have it selected
  SDL_Surface* surface = nullptr;  // Bitmap
  int scale = 1;                   // Bitmap: surface pixels per logical pixel
  int sourceBitsPerPixel = 32;
  COLORREF colour = 0;  // Brush, Pen
  bool hollow = false;  // NULL_BRUSH, NULL_PEN
  LOGFONT logFont{};    // Font
  FontFace* face = nullptr;
};

struct DeviceContext {
  enum class Kind { Window, Paint, Memory } kind = Kind::Memory;
  HWND window = nullptr;
  SDL_Surface* target = nullptr;  // what drawing lands on
  int scale = 1;                  // target pixels per logical pixel
  POINT origin{0, 0};             // where logical (0, 0) lies on the target, in logical pixels
  SDL_Rect clip{0, 0, 0, 0};      // in target pixels
  HGDIOBJ bitmap = nullptr;       // Memory: the selected bitmap
  HGDIOBJ ownBitmap = nullptr;    // Memory: the initial 1×1 bitmap
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ font = nullptr;
  int backgroundMode = OPAQUE;
  COLORREF backgroundColour = RGB(255, 255, 255);
  COLORREF textColour = RGB(0, 0, 0);
  // Paint: a copy of the update region's bounding box of the window's pixels, drawn on; where
  // it lies on the window's surface (of the size it had then); the region copied back.
  SDL_Surface* scratch = nullptr;
  SDL_Rect scratchArea{0, 0, 0, 0};
  SIZE paintedSize{0, 0};
  std::vector<RECT> paintRegion;  // client coordinates
};

struct Icon {
  SDL_Surface* surface = nullptr;  // ARGB with alpha
  int scale = 1;
};

// Registry of windows (window.cpp).
std::mutex& RegistryLock();
bool IsLiveWindow(HWND window);  // takes the lock
bool IsLiveWindowLocked(HWND window);
const std::vector<Window*>& LiveWindowsLocked();  // creation order
const std::vector<Window*>& TopLevelWindows();    // back to front; user-interface thread
// The first top-level window still alive: the program's main window.
HWND FirstTopLevelWindow();
// Origin and size of the client area inside the window's surface.
RECT ClientRectInWindow(const Window* window);
// The window's rectangle on the screen.
RECT ScreenRectOf(const Window* window);
// Visible, with every ancestor visible.
bool IsShownOnScreen(const Window* window);
// Enabled, with every ancestor enabled.
bool AcceptsInput(const Window* window);
WindowPart HitPart(const Window* window, POINT screenPoint);
// The deepest visible window under a screen point and the part hit there.
HWND WindowFromScreenPoint(POINT screenPoint, WindowPart* part);
bool IsDescendantOf(const Window* window, const Window* ancestor);

// Update regions (update_region.cpp).
void InvalidateWhole(Window* window, bool erase);
// Fills a WM_PAINT for a shown window (matching `filter` when not null) with an update
// region; false when there is none.
bool NextPaint(HWND filter, MSG* message);

// The screen's host (screen.cpp): what the host installed, or nothing (false, no effect).
bool StartScreenHost();
void ShowScreenHost();
void SetScreenHostTitle(const std::wstring& title);
void SetScreenHostIcon(HICON icon);

// Input routing (input_routing.cpp): forgets the window the stylus pressed.
void ForgetStylusPress();
// A stylus press held on the client part of `window` or one of its children ends here: the
// pressed window gets WM_CANCELMODE and the release goes nowhere.
void CancelStylusPressWithin(HWND window);

// Built-in classes (controls.cpp registers them on first use).
void EnsureBuiltInClasses();
const WindowClass* FindWindowClass(const std::wstring& name);
void RegisterBuiltInClass(const wchar_t* name, WNDPROC proc, HBRUSH background);
bool IsComboBox(const Window* window);
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
inline constexpr const wchar_t* kDialogClass = L"#32770";
inline constexpr const wchar_t* kComboListClass = L"ComboLBox";
// The background a control paints on: the parent's answer to `message` (a WM_CTLCOLOR*),
// or white. The answer may set the context's colours.
HBRUSH ControlBackground(HWND control, HDC dc, UINT message);
int ComboFieldHeight();
void CloseOpenDropDowns();

// Non-client parts (non_client.cpp): drawn when the screen is composed, pointer input through
// the kMsgNonClient* messages.
void DrawNonClient(Window* window);
LRESULT HandleNonClientPointer(HWND window, UINT message, WindowPart part, POINT windowPoint);
RECT OkButtonRect(const Window* window);  // window coordinates

// Device contexts (gdi.cpp).
HDC CreateWindowDC(HWND window, DeviceContext::Kind kind);
SDL_Surface* CreateSurface(int width, int height);
Uint32 MapColour(const SDL_Surface* surface, COLORREF colour);
void FillSurfaceRect(SDL_Surface* surface, const SDL_Rect& rect, COLORREF colour);
// Logical rectangle → target rectangle clipped to the context's clip; false when empty.
bool ToTarget(const DeviceContext* dc, const RECT& logical, SDL_Rect* out);
// A logical rectangle in pixels of `scale`.
SDL_Rect ScaledRect(const RECT& logical, int scale);
HGDIOBJ NewBitmapObject(SDL_Surface* surface, int sourceBitsPerPixel, int scale);
SIZE LogicalSizeOf(HGDIOBJ bitmap);
// Copies `from` of `source` onto `to` of `target` (pixel rectangles), clipped to `clip`.
// Rectangles of different sizes are resampled: bilinearly with `smooth`, else by nearest
// neighbour. The source's blend mode applies.
void CopyPixels(SDL_Surface* source, const SDL_Rect& from, SDL_Surface* target, const SDL_Rect& to,
                const SDL_Rect& clip, bool smooth);
// A new surface of the image's format with its pixels resampled bilinearly to the size.
SDL_Surface* ResampleSmooth(SDL_Surface* image, const SDL_Rect* part, int width, int height);

// Fonts and text (text.cpp).
HFONT DefaultFont();
HFONT DefaultBoldFont();  // title bars
HFONT ListFont();         // drop-down lists
FontFace* FaceOf(HFONT font);
// Metrics and layout use the logical face; DeviceFace is the same font with its cell height
// × `scale`, which draws.
FontFace* DeviceFace(FontFace* face, int scale);
TTF_Font* TtfOf(FontFace* face);
int CellHeightOf(FontFace* face);
int AscentOf(FontFace* face);
// Horizontal dialog base unit of the font: the rounded average width of the letters.
int AverageLetterWidth(FontFace* face);
HFONT CreatePointSizeFont(const std::wstring& faceName, int points, int weight);

// The registered size of a resource whose bytes start at `bytes`; 0 if none (resource.cpp).
size_t RegisteredSizeOf(const void* bytes);

}  // namespace pulsewell::platform
