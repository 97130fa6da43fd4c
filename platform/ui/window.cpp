// Windows: the registry, classes, creation and destruction, geometry, visibility, enabling,
// focus, capture and text.
#include <algorithm>
#include <atomic>
#include <cwctype>

#include "platform/message/message_queue_hooks.h"
#include "platform/ui/screen_host.h"
#include "platform/ui/window_internal.h"

namespace pulsewell::platform {
namespace {

// Keeps the window tree, its z-order and the focus, activation and capture pointers in one
// registry that the functions here share. CreateWindowEx allocates a window and enters it in the
// lists; DestroyTree takes it out and deletes it, so the raw pointers here do not own it, while
// the class entries are owned. State is changed first and the window told by SendMessage
// afterwards. A handler may destroy windows, so code that goes on after a message often asks
// IsLiveWindow again. The lock guards the list of live windows and is not recursive.
struct Registry {
  std::mutex lock;
  std::vector<Window*> windows;    // creation order; guarded by lock
  std::vector<Window*> topLevels;  // back to front; user-interface thread
  std::vector<std::unique_ptr<WindowClass>> classes;
  HWND firstTopLevel = nullptr;  // the main window: the host window closes it
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Folds one character at a time through towupper, so the result has the same length as the input.
// FindWindowClass folds both sides, which makes class names match whatever their case.
std::wstring FoldCase(const std::wstring& text) {
  std::wstring folded = text;
  for (wchar_t& c : folded) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return folded;
}

// Decided by the style bit alone, so an owned pop-up counts as top-level although CreateWindowEx
// was given a parent for it.
bool IsTopLevel(const Window* window) {
  return (window->style & WS_CHILD) == 0;
}

SIZE ClientSizeOf(const Window* window) {
  const RECT client = ClientRectInWindow(window);
  return SIZE{client.right - client.left, client.bottom - client.top};
}

// Reallocates the pixels for the current `rect`, so callers must store the new rectangle first. It
// takes the registry lock at the end and must not be called with that lock held.
void ReplaceSurface(Window* window) {
  // An empty window still asks for one logical pixel each way: a width of 0 at a drawing scale of
  // 2 requests 2 device pixels.
  const int width = std::max<int>(1, window->rect.right - window->rect.left);
  const int height = std::max<int>(1, window->rect.bottom - window->rect.top);
  SDL_Surface* fresh = CreateSurface(width * DrawingScale(), height * DrawingScale());
  if (fresh != nullptr && window->surface != nullptr) {
    SDL_BlitSurface(window->surface, nullptr, fresh, nullptr);  // keep what was there
  }
  if (window->surface != nullptr) SDL_FreeSurface(window->surface);
  window->surface = fresh;
  const SIZE client = ClientSizeOf(window);
  // The client size is copied under the lock, so a reader that holds it sees a width and height
  // that belong together.
  std::lock_guard guard(RegistryLock());
  window->sharedClientSize = client;
}

void Activate(HWND window) {
  Registry& registry = TheRegistry();
  if (registry.active == window) return;
  HWND previous = registry.active;
  // Stored before either message goes out, so a handler that calls GetActiveWindow already sees
  // the new window, and activating the same window again returns at once.
  registry.active = window;
  if (previous != nullptr && IsLiveWindow(previous)) {
    SendMessage(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
  }
  if (window != nullptr) {
    SendMessage(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
  }
}

// Moves the window to the front of its own band by erasing and reinserting it. A window that is
// not in the list, such as a child, is left alone.
void RaiseTopLevel(Window* window) {
  auto& order = TheRegistry().topLevels;
  auto found = std::find(order.begin(), order.end(), window);
  if (found == order.end()) return;
  order.erase(found);
  // Topmost windows (open drop-down lists) stay above the others.
  auto position = order.end();
  // An ordinary window goes just before the first topmost one: raising A in [A, B, T], with T
  // topmost, gives [B, A, T]. A topmost window goes to the very end.
  if ((window->exStyle & WS_EX_TOPMOST) == 0) {
    position = std::find_if(order.begin(), order.end(),
                            [](const Window* w) { return (w->exStyle & WS_EX_TOPMOST) != 0; });
  }
  order.insert(position, window);
  MarkScreenDirty();
}

// The topmost visible pop-up owned by `owner`, or null.
HWND LastActivePopup(HWND owner) {
  const auto& order = TheRegistry().topLevels;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if ((*it)->owner == owner && (*it)->visible) return *it;
  }
  return nullptr;
}

// Clears the pointers silently, without WM_KILLFOCUS or WM_ACTIVATE. DestroyTree calls it just
// before the delete so that none of the four is left dangling.
void ForgetReferences(Window* window) {
  Registry& registry = TheRegistry();
  if (registry.focus == window) registry.focus = nullptr;
  if (registry.capture == window) registry.capture = nullptr;
  if (registry.active == window) registry.active = nullptr;
  if (registry.firstTopLevel == window) registry.firstTopLevel = nullptr;
}

// Tears down a window and everything below it, and deletes it; the pointer is dead on return. It
// recurses directly for children, while owned pop-ups go through DestroyWindow and its checks.
void DestroyTree(Window* window) {
  // Set before any message is sent: a handler that calls DestroyWindow on this window again gets
  // false instead of a second teardown.
  window->destroying = true;
  // Owned pop-ups first, then the window itself, then its children.
  std::vector<Window*> owned;
  // Collected into a separate list first, because destroying a pop-up erases it from topLevels and
  // would invalidate this loop's iterators.
  for (Window* other : TheRegistry().topLevels) {
    if (other->owner == window && !other->destroying) owned.push_back(other);
  }
  for (Window* popup : owned) DestroyWindow(popup);
  // Sent while the window is still registered and its children still exist, so the handler can
  // reach both.
  SendMessage(window, WM_DESTROY, 0, 0);
  // A copy, since each child erases itself from `window->children` as it goes.
  const std::vector<Window*> children = window->children;
  for (Window* child : children) DestroyTree(child);
  Registry& registry = TheRegistry();
  {
    // The lock covers only the erase. From here on IsLiveWindow is false for this window, and only
    // then are its messages and remaining references dropped.
    std::lock_guard guard(registry.lock);
    std::erase(registry.windows, window);
  }
  detail::ForgetWindowMessages(window);
  if (window->parent != nullptr) std::erase(window->parent->children, window);
  std::erase(registry.topLevels, window);
  ForgetReferences(window);
  if (window->surface != nullptr) SDL_FreeSurface(window->surface);
  delete window;
}

}  // namespace

std::mutex& RegistryLock() {
  return TheRegistry().lock;
}

// Searches by address without dereferencing the handle, so null or an already deleted window
// simply gives false. It takes the lock itself; code that already holds it must use
// IsLiveWindowLocked or it would deadlock.
bool IsLiveWindow(HWND window) {
  std::lock_guard guard(RegistryLock());
  return IsLiveWindowLocked(window);
}

bool IsLiveWindowLocked(HWND window) {
  if (window == nullptr) return false;
  const std::vector<Window*>& windows = TheRegistry().windows;
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Returns the list itself, not a copy, so the caller must hold RegistryLock for as long as it
// reads it.
const std::vector<Window*>& LiveWindowsLocked() {
  return TheRegistry().windows;
}

// The live list, back to front. Creating, raising or destroying a top-level window alters it, so a
// loop that can cause any of these needs its own copy.
const std::vector<Window*>& TopLevelWindows() {
  return TheRegistry().topLevels;
}
HWND FirstTopLevelWindow() {
  return TheRegistry().firstTopLevel;
}

// The client area relative to the window's own top-left corner: what remains below the caption and
// left of the scroll bar.
RECT ClientRectInWindow(const Window* window) {
  const int width = window->rect.right - window->rect.left;
  const int height = window->rect.bottom - window->rect.top;
  // WS_CAPTION is made of two bits, so both must be set; a window with only a plain border has no
  // caption.
  const bool caption = (window->style & WS_CAPTION) == WS_CAPTION;
  // Capped at the window's height, so a window shorter than its caption gets an empty client area,
  // not a negative one.
  const int top = caption ? std::min(kCaptionHeight, height) : 0;
  const int right =
      (window->style & WS_VSCROLL) != 0 ? std::max(0, width - kScrollBarWidth) : width;
  return RECT{0, top, right, height};
}

// A child's `rect` is relative to its parent's client area, so each ancestor adds its own position
// and its client offset. A child at (5, 5) in a captioned top-level window at (10, 20) lands at
// (15, 25 + kCaptionHeight).
RECT ScreenRectOf(const Window* window) {
  RECT rect = window->rect;
  for (const Window* parent = window->parent; parent != nullptr; parent = parent->parent) {
    const RECT client = ClientRectInWindow(parent);
    OffsetRect(&rect, parent->rect.left + client.left, parent->rect.top + client.top);
  }
  return rect;
}

// A window can have its own visible flag set and still not show, because one hidden ancestor is
// enough. AcceptsInput treats the enabled flag in the same way.
bool IsShownOnScreen(const Window* window) {
  for (; window != nullptr; window = window->parent) {
    if (!window->visible) return false;
  }
  return true;
}

bool AcceptsInput(const Window* window) {
  for (; window != nullptr; window = window->parent) {
    if (!window->enabled) return false;
  }
  return true;
}

// A window counts as its own descendant here, which ShowWindow and EnableWindow rely on when the
// window itself holds the focus or capture.
bool IsDescendantOf(const Window* window, const Window* ancestor) {
  for (; window != nullptr; window = window->parent) {
    if (window == ancestor) return true;
  }
  return false;
}

// Tests the client area first, then the band above it, so what is left inside the window can only
// be the strip beside the client area, where the scroll bar stands.
WindowPart HitPart(const Window* window, POINT screenPoint) {
  const RECT screen = ScreenRectOf(window);
  if (!PtInRect(&screen, screenPoint)) return WindowPart::None;
  const POINT local{screenPoint.x - screen.left, screenPoint.y - screen.top};
  const RECT client = ClientRectInWindow(window);
  if (PtInRect(&client, local)) return WindowPart::Client;
  if (local.y < client.top) {
    const RECT ok = OkButtonRect(window);
    return window->okButton && PtInRect(&ok, local) ? WindowPart::OkButton : WindowPart::Caption;
  }
  return (window->style & WS_VSCROLL) != 0 ? WindowPart::ScrollBar : WindowPart::None;
}

// Walks the top-level windows front to back, then goes down one level per pass for as long as the
// hit is in a client area. Hidden windows are skipped but disabled ones are still returned, so
// callers must check AcceptsInput themselves. `part` is always written and must not be null.
HWND WindowFromScreenPoint(POINT screenPoint, WindowPart* part) {
  const auto& order = TheRegistry().topLevels;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Window* window = *it;
    if (!window->visible) continue;
    WindowPart hit = HitPart(window, screenPoint);
    if (hit == WindowPart::None) continue;
    // Descend into the children under the point, front to back.
    for (bool descended = true; descended && hit == WindowPart::Client;) {
      descended = false;
      // Children are kept in creation order, so the reverse walk lets a later sibling win where
      // two overlap.
      for (auto child = window->children.rbegin(); child != window->children.rend(); ++child) {
        if (!(*child)->visible) continue;
        const WindowPart childHit = HitPart(*child, screenPoint);
        if (childHit != WindowPart::None) {
          window = *child;
          hit = childHit;
          descended = true;
          break;
        }
      }
    }
    *part = hit;
    return window;
  }
  *part = WindowPart::None;
  return nullptr;
}

// The pointer stays valid while other classes are added, because the vector holds unique_ptrs; it
// ends when UnregisterClass erases the entry.
const WindowClass* FindWindowClass(const std::wstring& name) {
  const std::wstring folded = FoldCase(name);
  for (const auto& windowClass : TheRegistry().classes) {
    if (FoldCase(windowClass->name) == folded) return windowClass.get();
  }
  return nullptr;
}

// Unlike RegisterClass, this does not look for an existing class of the same name.
void RegisterBuiltInClass(const wchar_t* name, WNDPROC proc, HBRUSH background) {
  auto windowClass = std::make_unique<WindowClass>();
  windowClass->name = name;
  windowClass->proc = proc;
  windowClass->background = background;
  TheRegistry().classes.push_back(std::move(windowClass));
}

uint16_t RegisterClass(const WNDCLASS* windowClass) {
  if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
      windowClass->lpszClassName == nullptr || windowClass->lpszClassName[0] == 0) {
    return 0;
  }
  // Built-in classes go in first, so the duplicate check that follows takes their names into
  // account.
  EnsureBuiltInClasses();
  if (FindWindowClass(windowClass->lpszClassName) != nullptr) return 0;
  auto entry = std::make_unique<WindowClass>();
  entry->name = windowClass->lpszClassName;
  entry->style = windowClass->style;
  entry->proc = windowClass->lpfnWndProc;
  entry->instance = windowClass->hInstance;
  entry->icon = windowClass->hIcon;
  entry->background = windowClass->hbrBackground;
  auto& classes = TheRegistry().classes;
  classes.push_back(std::move(entry));
  // Never 0 on success, which callers can tell from failure: the fifth class in the list yields
  // 0xC005. Lookups here go by name, not by this number.
  return static_cast<uint16_t>(0xC000 + classes.size());
}

bool UnregisterClass(LPCWSTR className, HINSTANCE) {
  if (className == nullptr) return false;
  const WindowClass* found = FindWindowClass(className);
  if (found == nullptr) return false;
  {
    std::lock_guard guard(RegistryLock());
    // Windows keep a plain pointer to their class, so erasing one in use would leave them
    // dangling.
    for (const Window* window : TheRegistry().windows) {
      if (window->windowClass == found) return false;  // still in use
    }
  }
  std::erase_if(TheRegistry().classes, [&](const auto& c) { return c.get() == found; });
  return true;
}

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int32_t x,
                    int32_t y, int32_t width, int32_t height, HWND parent, HMENU menuOrId,
                    HINSTANCE instance, void* param) {
  if (className == nullptr) return nullptr;
  EnsureBuiltInClasses();
  const WindowClass* windowClass = FindWindowClass(className);
  if (windowClass == nullptr) return nullptr;
  const bool child = (style & WS_CHILD) != 0;
  // A child needs a live parent to be placed in. A top-level window instead needs the screen host
  // running, and a dead `parent` only leaves it without an owner.
  if (child && !IsLiveWindow(parent)) return nullptr;
  if (!child && !StartScreenHost()) return nullptr;

  Registry& registry = TheRegistry();
  auto* window = new Window;
  window->windowClass = windowClass;
  window->proc = windowClass->proc;
  window->instance = instance;
  // The visible bit is held back until ShowWindow sets it at the end, after WM_CREATE and WM_SIZE,
  // so that showing is a real change of state with its own messages.
  window->style = style & ~WS_VISIBLE;
  window->exStyle = exStyle;
  window->text = windowName != nullptr ? windowName : L"";
  // The same argument is a control id for a child; for a top-level window it is not kept in `id`.
  window->id = child ? static_cast<int>(menuOrId) : 0;
  window->enabled = (style & WS_DISABLED) == 0;
  if (child) {
    window->parent = parent;
  } else if (IsLiveWindow(parent)) {
    window->owner = parent;
  }
  const SIZE screen = ScreenSize();
  if (!child && (x == CW_USEDEFAULT || width == CW_USEDEFAULT)) window->fullScreen = true;
  // A default x also discards the given y, just as a default width below discards the given
  // height. A default size is the whole screen for a top-level window and 0 by 0 for a child.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = child ? 0 : screen.cx;
    height = child ? 0 : screen.cy;
  }
  window->rect = RECT{x, y, x + width, y + height};
  ReplaceSurface(window);
  {
    // Registered before WM_CREATE, because the handler may call functions that begin with
    // IsLiveWindow.
    std::lock_guard guard(registry.lock);
    registry.windows.push_back(window);
  }
  if (child) {
    parent->children.push_back(window);
  } else {
    registry.topLevels.push_back(window);
    // It was just appended at the very front; this moves it back below open topmost windows unless
    // it is topmost itself.
    RaiseTopLevel(window);
    if (registry.firstTopLevel == nullptr) {
      registry.firstTopLevel = window;
      SetScreenHostTitle(window->text);
      if (window->windowClass != nullptr) SetScreenHostIcon(window->windowClass->icon);
    }
  }

  // Win32 declares these fields in reverse of the argument order, so height comes before width and
  // y before x. The style is the caller's, with WS_VISIBLE still in it.
  CREATESTRUCT create{param, instance, menuOrId, parent,     height,    width,
                      y,     x,        style,    windowName, className, exStyle};
  // A handler that returns -1 refuses the creation. The window is already in the lists by then, so
  // it must go through the full DestroyWindow.
  if (SendMessage(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  // The handler may have destroyed the window itself and returned something other than -1.
  if (!IsLiveWindow(window)) return nullptr;
  const SIZE client = ClientSizeOf(window);
  SendMessage(window, WM_SIZE, SIZE_RESTORED,
              MAKELPARAM(static_cast<WORD>(client.cx), static_cast<WORD>(client.cy)));
  if ((style & WS_VISIBLE) != 0) ShowWindow(window, SW_SHOW);
  return window;
}

bool DestroyWindow(HWND window) {
  if (!IsLiveWindow(window) || window->destroying) return false;
  const bool topLevel = IsTopLevel(window);
  // Read now, since DestroyTree deletes the window.
  HWND owner = window->owner;
  DestroyTree(window);
  MarkScreenDirty();
  // Activation moves on only if nothing is active any more: to the owner if it still lives,
  // otherwise to the frontmost top-level window. Destroying a background window changes nothing.
  if (topLevel && TheRegistry().active == nullptr) {
    if (IsLiveWindow(owner)) {
      Activate(owner);
    } else if (!TheRegistry().topLevels.empty()) {
      Activate(TheRegistry().topLevels.back());
    }
  }
  return true;
}

bool IsWindow(HWND window) {
  return IsLiveWindow(window);
}

// Default handling for messages a window procedure passes on. The text cases call functions that
// work on the stored text directly and send no message back, so they cannot loop.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsLiveWindow(window)) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush = window->windowClass->background;
      // Without a class brush nothing is erased, and 0 tells the sender so.
      if (brush == nullptr) return 0;
      RECT client;
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_SETTEXT:
      return SetWindowText(window, reinterpret_cast<LPCWSTR>(lParam)) ? 1 : 0;
    case WM_GETTEXT:
      return GetWindowText(window, reinterpret_cast<wchar_t*>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
      return GetWindowTextLength(window);
    case WM_SETFONT:
      window->font = reinterpret_cast<HFONT>(wParam);
      // The low word of lParam is the redraw flag of WM_SETFONT.
      if (LOWORD(static_cast<uintptr_t>(lParam)) != 0) InvalidateRect(window, nullptr, true);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(window->font);
    case kMsgNonClientDown:
    case kMsgNonClientMove:
    case kMsgNonClientUp:
      return HandleNonClientPointer(window, message, static_cast<WindowPart>(wParam),
                                    POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    default:
      return 0;
  }
}

LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}

// Returns whether the window was visible before, not whether the call succeeded. `visible` is the
// state the code tests; the style bit is kept in step with it.
bool ShowWindow(HWND window, int command) {
  if (!IsLiveWindow(window)) return false;
  const bool wasVisible = window->visible;
  const bool show = command != SW_HIDE;
  if (show == wasVisible) {
    // Showing a visible window again sends no WM_SHOWWINDOW and does not raise it, but still
    // activates a top-level one unless the command forbids it.
    if (show && IsTopLevel(window) && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE) {
      Activate(window);
    }
    return wasVisible;
  }
  window->visible = show;
  window->style = show ? (window->style | WS_VISIBLE) : (window->style & ~WS_VISIBLE);
  SendMessage(window, WM_SHOWWINDOW, show ? 1 : 0, 0);
  MarkScreenDirty();
  if (show) {
    InvalidateWhole(window, true);
    if (IsTopLevel(window)) {
      ShowScreenHost();
      if (command != SW_SHOWNA && command != SW_SHOWNOACTIVATE) {
        RaiseTopLevel(window);
        Activate(window);
      }
    }
  } else if (TheRegistry().focus != nullptr && IsDescendantOf(TheRegistry().focus, window)) {
    SetFocus(nullptr);
  }
  return wasVisible;
}

bool IsWindowVisible(HWND window) {
  return IsLiveWindow(window) && IsShownOnScreen(window);
}

bool GetClientRect(HWND window, RECT* rect) {
  if (!IsLiveWindow(window) || rect == nullptr) return false;
  const SIZE client = ClientSizeOf(window);
  *rect = RECT{0, 0, client.cx, client.cy};
  return true;
}

bool GetWindowRect(HWND window, RECT* rect) {
  if (!IsLiveWindow(window) || rect == nullptr) return false;
  *rect = ScreenRectOf(window);
  return true;
}

bool ClientToScreen(HWND window, POINT* point) {
  if (!IsLiveWindow(window) || point == nullptr) return false;
  const RECT screen = ScreenRectOf(window);
  const RECT client = ClientRectInWindow(window);
  point->x += screen.left + client.left;
  point->y += screen.top + client.top;
  return true;
}

bool ScreenToClient(HWND window, POINT* point) {
  if (!IsLiveWindow(window) || point == nullptr) return false;
  const RECT screen = ScreenRectOf(window);
  const RECT client = ClientRectInWindow(window);
  point->x -= screen.left + client.left;
  point->y -= screen.top + client.top;
  return true;
}

// The insert-after handle is ignored, so this never changes the z-order. The new rectangle is
// stored before any message goes out, WM_SIZE comes before WM_MOVE, and each is sent only if that
// aspect really changed.
bool SetWindowPos(HWND window, HWND, int32_t x, int32_t y, int32_t width, int32_t height,
                  UINT flags) {
  if (!IsLiveWindow(window)) return false;
  RECT rect = window->rect;
  // Moving comes first because the resize below measures from the new left and top. A rectangle
  // (10, 10, 110, 60) moved to x 20 with SWP_NOSIZE becomes (20, 10, 120, 60).
  if ((flags & SWP_NOMOVE) == 0) OffsetRect(&rect, x - rect.left, y - rect.top);
  if ((flags & SWP_NOSIZE) == 0) {
    // A combo box keeps its field height whatever height the caller asks for.
    if (IsComboBox(window)) height = ComboFieldHeight();
    rect.right = rect.left + std::max(0, width);
    rect.bottom = rect.top + std::max(0, height);
  }
  const bool moved = rect.left != window->rect.left || rect.top != window->rect.top;
  const bool sized = rect.right - rect.left != window->rect.right - window->rect.left ||
                     rect.bottom - rect.top != window->rect.bottom - window->rect.top;
  window->rect = rect;
  if (sized) {
    ReplaceSurface(window);
    if ((flags & SWP_NOREDRAW) == 0) InvalidateWhole(window, true);
    const SIZE client = ClientSizeOf(window);
    SendMessage(window, WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(static_cast<WORD>(client.cx), static_cast<WORD>(client.cy)));
  }
  // The WM_SIZE handler may have destroyed the window, and the WM_MOVE handler may do so too,
  // hence the check before each further step.
  if (moved && IsLiveWindow(window)) {
    SendMessage(window, WM_MOVE, 0,
                MAKELPARAM(static_cast<WORD>(rect.left), static_cast<WORD>(rect.top)));
  }
  if (IsLiveWindow(window)) {
    // SW_SHOWNA shows the window without activating or raising it.
    if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(window, SW_SHOWNA);
    if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(window, SW_HIDE);
  }
  MarkScreenDirty();
  return true;
}

// Returns whether the window was disabled before the call. WM_ENABLE goes out only on a change,
// after the capture and any stylus press inside the window have been dropped.
bool EnableWindow(HWND window, bool enable) {
  if (!IsLiveWindow(window)) return false;
  const bool wasDisabled = !window->enabled;
  if (window->enabled != enable) {
    window->enabled = enable;
    window->style = enable ? (window->style & ~WS_DISABLED) : (window->style | WS_DISABLED);
    if (!enable && TheRegistry().capture != nullptr &&
        IsDescendantOf(TheRegistry().capture, window)) {
      ReleaseCapture();
    }
    // A modal dialog disables its owner while a button there may still be held down; its
    // release, wherever it lands, must not act in a window that takes no input.
    if (!enable) CancelStylusPressWithin(window);
    SendMessage(window, WM_ENABLE, enable ? 1 : 0, 0);
  }
  return wasDisabled;
}

// Looks at the window's own flag only; AcceptsInput also considers its ancestors.
bool IsWindowEnabled(HWND window) {
  return IsLiveWindow(window) && window->enabled;
}

// For a top-level window this yields the owner, or null if it has none.
HWND GetParent(HWND window) {
  if (!IsLiveWindow(window)) return nullptr;
  return window->parent != nullptr ? window->parent : window->owner;
}

// Searches direct children only, and the earliest created wins if two share an id.
HWND GetDlgItem(HWND dialog, int id) {
  if (!IsLiveWindow(dialog)) return nullptr;
  for (Window* child : dialog->children) {
    if (child->id == id) return child;
  }
  return nullptr;
}

HWND FindWindow(LPCWSTR className, LPCWSTR windowName) {
  const WindowClass* wanted = className != nullptr ? FindWindowClass(className) : nullptr;
  // A class name that is not registered matches nothing; only a null name means any class. Titles
  // are compared exactly, with case.
  if (className != nullptr && wanted == nullptr) return nullptr;
  for (Window* window : TheRegistry().topLevels) {
    if (window->destroying) continue;
    if (wanted != nullptr && window->windowClass != wanted) continue;
    if (windowName != nullptr && window->text != windowName) continue;
    return window;
  }
  return nullptr;
}

bool SetForegroundWindow(HWND window) {
  // Bit 0 of the handle serves as a flag, free because a Window's address is even. When set, the
  // frontmost visible pop-up owned by the target is raised above it and activated in its place.
  // The bit must be masked off before the handle is used.
  const auto raw = reinterpret_cast<uintptr_t>(window);
  const bool withPopup = (raw & 1u) != 0;
  HWND target = reinterpret_cast<HWND>(raw & ~static_cast<uintptr_t>(1));
  if (!IsLiveWindow(target)) return false;
  RaiseTopLevel(target);
  if (withPopup) {
    if (HWND popup = LastActivePopup(target); popup != nullptr) {
      RaiseTopLevel(popup);
      target = popup;
    }
  }
  Activate(target);
  ShowScreenHost();
  return true;
}

HWND GetActiveWindow() {
  return TheRegistry().active;
}

HWND SetFocus(HWND window) {
  Registry& registry = TheRegistry();
  HWND previous = registry.focus;
  if (window != nullptr && !IsLiveWindow(window)) return nullptr;
  if (previous == window) return previous;
  // Stored before the messages, so both handlers see the new focus through GetFocus. The loser is
  // told first, then the winner, each receiving the other's handle.
  registry.focus = window;
  if (IsLiveWindow(previous)) {
    SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  }
  if (window != nullptr) {
    SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  }
  return previous;
}

HWND GetFocus() {
  return TheRegistry().focus;
}

HWND SetCapture(HWND window) {
  HWND previous = TheRegistry().capture;
  // A null or dead handle clears the capture instead of storing it.
  TheRegistry().capture = IsLiveWindow(window) ? window : nullptr;
  return previous;
}

bool ReleaseCapture() {
  TheRegistry().capture = nullptr;
  return true;
}

HWND GetCapture() {
  return TheRegistry().capture;
}

bool SetWindowText(HWND window, LPCWSTR text) {
  if (!IsLiveWindow(window)) return false;
  window->text = text != nullptr ? text : L"";
  if (window == TheRegistry().firstTopLevel) SetScreenHostTitle(window->text);
  InvalidateRect(window, nullptr, true);
  MarkScreenDirty();  // the title bar shows the text
  return true;
}

int GetWindowText(HWND window, wchar_t* buffer, int maxCount) {
  if (!IsLiveWindow(window) || buffer == nullptr || maxCount <= 0) return 0;
  // One place is kept for the terminator: with maxCount 5, "Session" is copied as "Sess" and 4 is
  // returned.
  const size_t count = std::min(window->text.size(), static_cast<size_t>(maxCount - 1));
  std::copy_n(window->text.begin(), count, buffer);
  buffer[count] = 0;
  return static_cast<int>(count);
}

int GetWindowTextLength(HWND window) {
  return IsLiveWindow(window) ? static_cast<int>(window->text.size()) : 0;
}

intptr_t GetWindowLong(HWND window, int index) {
  if (!IsLiveWindow(window)) return 0;
  switch (index) {
    case GWL_STYLE:
      return static_cast<intptr_t>(window->style);
    case GWL_EXSTYLE:
      return static_cast<intptr_t>(window->exStyle);
    case GWL_ID:
      return window->id;
    case GWL_USERDATA:
      return window->userData;
    case GWL_WNDPROC:
      return reinterpret_cast<intptr_t>(window->proc);
    case DWL_USER:
      return window->dialogUser;
    default:
      return 0;
  }
}

// Returns the former value, which for GWL_WNDPROC lets a replacement procedure pass messages on
// with CallWindowProc. A result of 0 can mean failure or a former value of 0.
intptr_t SetWindowLong(HWND window, int index, intptr_t value) {
  if (!IsLiveWindow(window)) return 0;
  const intptr_t previous = GetWindowLong(window, index);
  switch (index) {
    case GWL_STYLE:
      // Replaces only the bits. The `visible` and `enabled` fields stay as they are; ShowWindow
      // and EnableWindow change those.
      window->style = static_cast<DWORD>(value);
      break;
    case GWL_EXSTYLE:
      window->exStyle = static_cast<DWORD>(value);
      break;
    case GWL_ID:
      window->id = static_cast<int>(value);
      break;
    case GWL_USERDATA:
      window->userData = value;
      break;
    case GWL_WNDPROC:
      window->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case DWL_USER:
      window->dialogUser = value;
      break;
    default:
      return 0;
  }
  MarkScreenDirty();
  return previous;
}

int GetSystemMetrics(int index) {
  const SIZE screen = ScreenSize();
  switch (index) {
    case SM_CXSCREEN:
      return screen.cx;
    case SM_CYSCREEN:
      return screen.cy;
    case SM_CXVSCROLL:
    case SM_CYVSCROLL:
    case SM_CYHSCROLL:
      return kScrollBarWidth;
    case SM_CYCAPTION:
      return kCaptionHeight;
    case SM_CXICON:
    case SM_CYICON:
      return kIconSize;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    default:
      return 0;
  }
}

}  // namespace pulsewell::platform
