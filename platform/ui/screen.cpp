// The emulated screen: its size and rotation, the composed picture of every shown window, and
// the host that shows it (installed by the host, reached only through ScreenHost). Installing
// the host also hooks the message loop up to the windows and to the host's event wait.
#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

#include "platform/message/message_queue_hooks.h"
#include "platform/ui/screen_host.h"
#include "platform/ui/window_internal.h"

namespace pulsewell::platform {
namespace {

// What MarkScreenDirty() marks: more than any screen.
constexpr RECT kWholeScreen{0, 0, INT_MAX / 2, INT_MAX / 2};

// State shared by composing, dirty tracking and the hooks. The dirty area starts as the whole
// screen, so the first TakeScreenDirty asks for a full picture.
struct Screen {
  std::mutex dirtyLock;
  RECT dirty = kWholeScreen;  // logical screen coordinates; guarded by dirtyLock
  std::atomic<int32_t> width{kScreenShortSide};
  std::atomic<int32_t> height{kScreenLongSide};
  // Written on the user-interface thread; read by Wake from any thread.
  std::atomic<const ScreenHost*> host{nullptr};
  // Owned here and kept between calls, so that a partial composition can leave the rest of the
  // picture as it was.
  SDL_Surface* composed = nullptr;  // user-interface thread
  int scale = 1;                    // user-interface thread
};

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

// `at` is the window's logical position on the screen, `clip` in screen pixels.
void BlitTree(Window* window, SDL_Surface* screen, POINT at, const SDL_Rect& clip, int scale) {
  // Stopping here also leaves out the children, so hiding a window hides its whole subtree.
  if (!window->visible || window->surface == nullptr) return;
  DrawNonClient(window);
  SDL_Rect source{0, 0, window->surface->w, window->surface->h};
  // The position is scaled but the size is not, since window surfaces already hold screen pixels.
  // At scale 2, a window at (10, 20) lands at (20, 40).
  SDL_Rect target{at.x * scale, at.y * scale, source.w, source.h};
  // Set on every call, because drawing an earlier sibling's subtree may have left a narrower clip
  // on the surface.
  SDL_SetClipRect(screen, &clip);
  SDL_BlitSurface(window->surface, &source, screen, &target);
  RECT clientOnScreen = ClientRectInWindow(window);
  OffsetRect(&clientOnScreen, at.x, at.y);
  const SDL_Rect clientPixels = ScaledRect(clientOnScreen, scale);
  SDL_Rect childClip;
  // Children are confined to the parent's client area as well as to the clip passed in. With no
  // overlap, nothing below this window can show. Later children are drawn over earlier ones.
  if (SDL_IntersectRect(&clip, &clientPixels, &childClip) != SDL_TRUE) return;
  for (Window* child : window->children) {
    BlitTree(child, screen,
             POINT{clientOnScreen.left + child->rect.left, clientOnScreen.top + child->rect.top},
             childClip, scale);
  }
}

const ScreenHost* Host() {
  // Pairs with the release store in InstallScreenHost: a thread that sees the pointer also sees
  // the host's contents as they were before installation.
  return TheScreen().host.load(std::memory_order_acquire);
}

LRESULT CallProcedureHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The liveness test comes first because the handle may belong to a window already destroyed,
  // whose procedure must not be read.
  if (!IsLiveWindow(window) || window->proc == nullptr) return 0;
  return window->proc(window, message, wParam, lParam);
}
void PumpInputHook() {
  if (const ScreenHost* host = Host()) host->pumpInput();
}
void PresentHook() {
  if (const ScreenHost* host = Host()) host->present();
}
void WaitHook(int timeoutMs) {
  if (const ScreenHost* host = Host()) host->waitForEvents(timeoutMs);
}
void WakeHook() {
  if (const ScreenHost* host = Host()) host->wake();
}

// Filled by position, so the order must follow the members of WindowSystemHooks. It is a static
// object because its address is handed to the message code.
const detail::WindowSystemHooks kHooks{IsLiveWindow, CallProcedureHook, NextPaint, PumpInputHook,
                                       PresentHook,  WaitHook,          WakeHook};

}  // namespace

void InstallScreenHost(const ScreenHost* host) {
  // Stored before the hooks are set, so a hook called right away finds the host. With a null host
  // the hooks that use it do nothing.
  TheScreen().host.store(host, std::memory_order_release);
  detail::SetWindowSystemHooks(&kHooks);
}

// Windows go first, while the hooks can still deliver messages to their procedures. The list is
// fetched again on each pass because destroying a window changes it.
void CloseScreen() {
  while (!TopLevelWindows().empty()) DestroyWindow(TopLevelWindows().back());
  detail::SetWindowSystemHooks(nullptr);  // no poster reaches the host after this
  ForgetStylusPress();
  Screen& screen = TheScreen();
  if (screen.composed != nullptr) SDL_FreeSurface(screen.composed);
  screen.composed = nullptr;
  screen.scale = 1;
  SetScreenSize(SIZE{kScreenShortSide, kScreenLongSide});
}

void SetDrawingScale(int scale) {
  // Clamped to 1 so that scaled sizes do not collapse to zero. The composed surface is replaced by
  // the next composition, which notices the changed size.
  TheScreen().scale = std::max(1, scale);
}
int DrawingScale() {
  return TheScreen().scale;
}

bool StartScreenHost() {
  const ScreenHost* host = Host();
  return host != nullptr && host->start();
}
void ShowScreenHost() {
  if (const ScreenHost* host = Host()) host->show();
}
void SetScreenHostTitle(const std::wstring& title) {
  if (const ScreenHost* host = Host()) host->setTitle(Utf8FromWide(title.c_str()));
}
void SetScreenHostIcon(HICON icon) {
  const ScreenHost* host = Host();
  if (host != nullptr && icon != nullptr && icon->surface != nullptr) host->setIcon(icon->surface);
}

void PresentScreen() {
  PresentHook();
}

void MarkScreenDirty() {
  MarkScreenDirty(kWholeScreen);
}
void MarkScreenDirty(const RECT& area) {
  Screen& screen = TheScreen();
  std::lock_guard guard(screen.dirtyLock);
  // Keeps one bounding rectangle, not a list: marking (0, 0, 10, 10) and then (90, 90, 100, 100)
  // makes the full 100 by 100 square dirty.
  UnionRect(&screen.dirty, &screen.dirty, &area);
}
bool TakeScreenDirty(RECT* area) {
  Screen& screen = TheScreen();
  const SIZE size = ScreenSize();
  const RECT whole{0, 0, size.cx, size.cy};
  std::lock_guard guard(screen.dirtyLock);
  // Reading and clearing under one lock means that an area marked meanwhile waits for the next
  // call. Clipping turns the oversized whole-screen mark into the real screen and drops anything
  // outside it.
  const bool any = IntersectRect(area, &screen.dirty, &whole);
  screen.dirty = RECT{0, 0, 0, 0};
  return any;
}

SIZE ScreenSize() {
  const Screen& screen = TheScreen();
  return SIZE{screen.width.load(), screen.height.load()};
}

void SetScreenSize(SIZE size) {
  Screen& screen = TheScreen();
  screen.width = size.cx;
  screen.height = size.cy;
  MarkScreenDirty();
}

void ResizeForRotation() {
  CloseOpenDropDowns();
  const SIZE screen = ScreenSize();
  // A copy, because the calls below can run window procedures that change the real list.
  const std::vector<Window*> order = TopLevelWindows();
  for (Window* window : order) {
    if (window->fullScreen && IsLiveWindow(window)) {
      SetWindowPos(window, nullptr, 0, 0, screen.cx, screen.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // A second pass, so that a handler reacting to the message finds the full-screen windows already
  // resized. Liveness is tested each time because an earlier handler may have destroyed this
  // window.
  for (Window* window : order) {
    if (IsLiveWindow(window)) SendMessage(window, WM_SETTINGCHANGE, 0, 0);
  }
  MarkScreenDirty();
}

SDL_Surface* ComposeScreen() {
  const SIZE size = ScreenSize();
  return ComposeScreenArea(RECT{0, 0, size.cx, size.cy});
}

SDL_Surface* ComposeScreenArea(const RECT& area) {
  Screen& screen = TheScreen();
  const int scale = screen.scale;
  const SIZE size = ScreenSize();
  RECT part = area;
  // Catches a rotation as well as a scale change.
  if (screen.composed == nullptr || screen.composed->w != size.cx * scale ||
      screen.composed->h != size.cy * scale) {
    if (screen.composed != nullptr) SDL_FreeSurface(screen.composed);
    screen.composed = CreateSurface(size.cx * scale, size.cy * scale);
    part = RECT{0, 0, size.cx, size.cy};  // nothing outside the area is composed yet
  }
  SDL_Surface* composed = screen.composed;
  if (composed == nullptr) return nullptr;
  const SDL_Rect clip = ScaledRect(part, scale);
  // Clears just the part being composed, so spots no window covers turn black and old pixels do
  // not linger.
  SDL_FillRect(composed, &clip, SDL_MapRGB(composed->format, 0, 0, 0));
  for (Window* window : TopLevelWindows()) {
    BlitTree(window, composed, POINT{window->rect.left, window->rect.top}, clip, scale);
  }
  // Removes the clip left by the last window drawn. The returned surface is still owned here and
  // lasts until a size change or CloseScreen.
  SDL_SetClipRect(composed, nullptr);
  return composed;
}

}  // namespace pulsewell::platform
