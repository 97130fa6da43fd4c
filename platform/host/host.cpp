// The host window: SDL video, the composed emulated screen scaled by a whole factor, the
// event wait of the loop, and host input turned into the emulated screen's messages.
#include <algorithm>
#include <atomic>

#include "platform/host/scale_choice.h"
#include "platform/message/keyboard_state.h"
#include "platform/message/message_queue_hooks.h"
#include "platform/ui/window_internal.h"

namespace pulsewell::platform {
namespace {

struct PointerTarget {
  HWND window = nullptr;
  WindowPart part = WindowPart::None;
};

struct Host {
  std::atomic<bool> up{false};
  std::atomic<bool> wakePending{false};
  Uint32 wakeEvent = 0;
  SDL_Window* window = nullptr;
  SDL_Surface* screen = nullptr;
  int scale = 1;
  bool shown = false;
  std::string error;
  PointerTarget pressed;
};

Host& TheHost() {
  static Host host;
  return host;
}

// `at` is the window's logical position on the screen, `clip` in screen pixels.
void BlitTree(Window* window, SDL_Surface* screen, POINT at, const SDL_Rect& clip, int scale) {
  if (!window->visible || window->surface == nullptr) return;
  DrawNonClient(window);
  SDL_Rect source{0, 0, window->surface->w, window->surface->h};
  SDL_Rect target{at.x * scale, at.y * scale, source.w, source.h};
  SDL_SetClipRect(screen, &clip);
  SDL_BlitSurface(window->surface, &source, screen, &target);
  RECT clientOnScreen = ClientRectInWindow(window);
  OffsetRect(&clientOnScreen, at.x, at.y);
  const SDL_Rect clientPixels = ScaledRect(clientOnScreen, scale);
  SDL_Rect childClip;
  if (SDL_IntersectRect(&clip, &clientPixels, &childClip) != SDL_TRUE) return;
  for (Window* child : window->children) {
    BlitTree(child, screen,
             POINT{clientOnScreen.left + child->rect.left, clientOnScreen.top + child->rect.top},
             childClip, scale);
  }
}

void Deliver(const PointerTarget& target, UINT clientMessage, UINT nonClientMessage,
             POINT screenPoint) {
  if (!IsLiveWindow(target.window)) return;
  if (target.part == WindowPart::Client) {
    POINT local = screenPoint;
    ScreenToClient(target.window, &local);
    detail::QueueInputMessage(
        MSG{target.window, clientMessage, MK_LBUTTON,
            MAKELPARAM(static_cast<WORD>(local.x), static_cast<WORD>(local.y)), 0, screenPoint});
    return;
  }
  const RECT screen = ScreenRectOf(target.window);
  const POINT local{screenPoint.x - screen.left, screenPoint.y - screen.top};
  detail::QueueInputMessage(MSG{target.window, nonClientMessage, static_cast<WPARAM>(target.part),
                                MAKELPARAM(static_cast<WORD>(local.x), static_cast<WORD>(local.y)),
                                0, screenPoint});
}

void RouteDown(POINT point) {
  Host& host = TheHost();
  WindowPart part;
  HWND hit = WindowFromScreenPoint(point, &part);
  HWND captured = GetCapture();
  if (IsLiveWindow(captured) && (hit == nullptr || !IsDescendantOf(hit, captured))) {
    host.pressed = PointerTarget{captured, WindowPart::Client};
  } else if (hit != nullptr && AcceptsInput(hit)) {
    host.pressed = PointerTarget{hit, part};
  } else {
    host.pressed = PointerTarget{};
    return;
  }
  Deliver(host.pressed, WM_LBUTTONDOWN, kMsgNonClientDown, point);
}

PointerTarget CurrentTarget() {
  Host& host = TheHost();
  if (IsLiveWindow(host.pressed.window)) return host.pressed;
  HWND captured = GetCapture();
  if (IsLiveWindow(captured)) return PointerTarget{captured, WindowPart::Client};
  return PointerTarget{};
}

void RouteMove(POINT point) {
  Deliver(CurrentTarget(), WM_MOUSEMOVE, kMsgNonClientMove, point);
}

void RouteUp(POINT point) {
  Deliver(CurrentTarget(), WM_LBUTTONUP, kMsgNonClientUp, point);
  TheHost().pressed = PointerTarget{};
}

HWND KeyTarget() {
  if (HWND focus = GetFocus(); IsLiveWindow(focus) && AcceptsInput(focus)) return focus;
  if (HWND active = GetActiveWindow(); IsLiveWindow(active)) return active;
  return MainWindow();
}

void RouteKey(UINT key, bool down) {
  detail::SetKeyDown(key, down);
  if (down && key == 'R' && (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
    HostRotateScreen();  // the layer's own key: the program never sees it
    return;
  }
  HWND target = KeyTarget();
  if (target == nullptr) return;
  detail::QueueInputMessage(MSG{target, down ? WM_KEYDOWN : WM_KEYUP, key, 1, 0, POINT{0, 0}});
}

UINT VirtualKeyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>('0' + (key - SDLK_0));
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_END:
      return VK_END;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    default:
      return 0;
  }
}

POINT ToScreen(int x, int y) {
  const int scale = std::max(1, TheHost().scale);
  return POINT{x / scale, y / scale};
}

void HandleEvent(const SDL_Event& event) {
  Host& host = TheHost();
  if (event.type == host.wakeEvent) {
    host.wakePending = false;
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      if (HWND main = MainWindow(); IsLiveWindow(main)) {
        PostMessage(main, WM_CLOSE, 0, 0);
      } else {
        PostQuitMessage(0);
      }
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        MarkScreenDirty();
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT)
        RouteDown(ToScreen(event.button.x, event.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) RouteUp(ToScreen(event.button.x, event.button.y));
      break;
    case SDL_MOUSEMOTION:
      if ((event.motion.state & SDL_BUTTON_LMASK) != 0) {
        RouteMove(ToScreen(event.motion.x, event.motion.y));
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (UINT key = VirtualKeyOf(event.key.keysym.sym); key != 0) {
        RouteKey(key, event.type == SDL_KEYDOWN);
      }
      break;
    default:
      break;
  }
}

void ResizeHostWindow() {
  Host& host = TheHost();
  const SIZE screen = ScreenSize();
  if (host.screen != nullptr) SDL_FreeSurface(host.screen);
  host.screen = CreateSurface(screen.cx * host.scale, screen.cy * host.scale);
  if (host.window != nullptr) {
    SDL_SetWindowSize(host.window, screen.cx * host.scale, screen.cy * host.scale);
  }
  MarkScreenDirty();
}

constexpr const char* kNoDisplay =
    "no display is available (DISPLAY and WAYLAND_DISPLAY are unset or unusable)";

// Without a display named, probing would only make the back ends print complaints of their own.
bool DisplayNamed() {
  for (const char* variable : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = SDL_getenv(variable);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

// SDL falls back to a driver that shows nothing when no display can be reached; a player
// without a window must say so instead of running unseen. Asking for such a driver by name
// (SDL_VIDEODRIVER=offscreen, as the tests do) is honoured.
bool RequestedOrRealDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const std::string current(driver);
  if (current != "offscreen" && current != "dummy" && current != "evdev") return true;
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  return requested != nullptr && SDL_strcasestr(requested, driver) != nullptr;
}

}  // namespace

bool HostInit() {
  Host& host = TheHost();
  if (host.up) return true;
  // The emulated screen is a small software surface: where a video driver has no framebuffer
  // of its own, SDL would otherwise bring up a GL renderer just to show it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!DisplayNamed()) {
    host.error = kNoDisplay;
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    host.error = std::string("cannot start the display: ") + SDL_GetError();
    return false;
  }
  if (!RequestedOrRealDriver()) {
    host.error = kNoDisplay;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    host.error = std::string("cannot start font rendering: ") + TTF_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  host.scale = ChooseScale();
  const SIZE screen = ScreenSize();
  host.window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 screen.cx * host.scale, screen.cy * host.scale, SDL_WINDOW_HIDDEN);
  if (host.window == nullptr) {
    host.error = std::string("cannot create the window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  host.wakeEvent = SDL_RegisterEvents(1);
  host.screen = CreateSurface(screen.cx * host.scale, screen.cy * host.scale);
  host.shown = false;
  host.error.clear();
  host.up = true;
  InstallWindowSystemHooks();
  MarkScreenDirty();
  return true;
}

const std::string& HostError() {
  return TheHost().error;
}
bool HostIsUp() {
  return TheHost().up;
}
bool EnsureHost() {
  return HostInit();
}

void HostShutdown() {
  Host& host = TheHost();
  if (!host.up) return;
  while (!TopLevelWindows().empty()) DestroyWindow(TopLevelWindows().back());
  detail::SetWindowSystemHooks(nullptr);  // no poster reaches SDL after this
  host.up = false;
  host.wakePending = false;
  host.pressed = PointerTarget{};
  if (host.screen != nullptr) SDL_FreeSurface(host.screen);
  host.screen = nullptr;
  SDL_DestroyWindow(host.window);
  host.window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SetScreenSize(SIZE{kScreenShortSide, kScreenLongSide});
}

int HostScale() {
  return TheHost().scale;
}

int DrawingScale() {
  const Host& host = TheHost();
  return host.up ? host.scale : 1;
}

bool HostIsLandscape() {
  const SIZE screen = ScreenSize();
  return screen.cx > screen.cy;
}

void HostRotateScreen() {
  const SIZE screen = ScreenSize();
  SetScreenSize(SIZE{screen.cy, screen.cx});
  if (TheHost().up) ResizeHostWindow();
  ResizeForRotation();
}

void ShowHostWindow() {
  Host& host = TheHost();
  if (!host.up) return;
  if (!host.shown) {
    SDL_ShowWindow(host.window);
    host.shown = true;
  }
  SDL_RaiseWindow(host.window);
}

void SetHostTitle(const std::wstring& title) {
  if (TheHost().up) SDL_SetWindowTitle(TheHost().window, ToUtf8(title.c_str(), -1).c_str());
}

SDL_Surface* ComposeScreen() {
  Host& host = TheHost();
  const int scale = DrawingScale();
  const SIZE size = ScreenSize();
  if (host.screen == nullptr || host.screen->w != size.cx * scale ||
      host.screen->h != size.cy * scale) {
    if (host.screen != nullptr) SDL_FreeSurface(host.screen);
    host.screen = CreateSurface(size.cx * scale, size.cy * scale);
  }
  if (host.screen == nullptr) return nullptr;
  SDL_FillRect(host.screen, nullptr, SDL_MapRGB(host.screen->format, 0, 0, 0));
  const SDL_Rect whole{0, 0, host.screen->w, host.screen->h};
  for (Window* window : TopLevelWindows()) {
    BlitTree(window, host.screen, POINT{window->rect.left, window->rect.top}, whole, scale);
  }
  SDL_SetClipRect(host.screen, nullptr);
  return host.screen;
}

void HostPumpInput() {
  if (!TheHost().up) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event);
}

void HostPresent() {
  Host& host = TheHost();
  if (!host.up || !host.shown || !TakeScreenDirty()) return;
  SDL_Surface* composed = ComposeScreen();
  SDL_Surface* target = SDL_GetWindowSurface(host.window);
  if (composed == nullptr || target == nullptr) return;
  // The screen is drawn at the window's resolution: shown 1:1.
  if (composed->w == target->w && composed->h == target->h) {
    SDL_BlitSurface(composed, nullptr, target, nullptr);
  } else {
    SDL_BlitScaled(composed, nullptr, target, nullptr);
  }
  SDL_UpdateWindowSurface(host.window);
}

void HostWait(int timeoutMs) {
  if (!TheHost().up) return;
  SDL_WaitEventTimeout(nullptr, timeoutMs < 0 ? -1 : timeoutMs);
}

void HostWake() {
  Host& host = TheHost();
  if (!host.up || host.wakePending.exchange(true)) return;
  SDL_Event event{};
  event.type = host.wakeEvent;
  if (SDL_PushEvent(&event) != 1) host.wakePending = false;
}

ScreenImage HostCaptureScreen() {
  ScreenImage image;
  SDL_Surface* screen = ComposeScreen();
  if (screen == nullptr) return image;
  image.width = screen->w;
  image.height = screen->h;
  image.scale = DrawingScale();
  image.rgb.resize(static_cast<size_t>(image.width * image.height * 3));
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(screen->pixels) +
                                                      y * screen->pitch);
    for (int x = 0; x < image.width; ++x) {
      Uint8 r, g, b;
      SDL_GetRGB(row[x], screen->format, &r, &g, &b);
      const size_t at = static_cast<size_t>((y * image.width + x) * 3);
      image.rgb[at] = r;
      image.rgb[at + 1] = g;
      image.rgb[at + 2] = b;
    }
  }
  return image;
}

uint32_t ScreenImage::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
  const size_t at = static_cast<size_t>((y * width + x) * 3);
  return RGB(rgb[at], rgb[at + 1], rgb[at + 2]);
}

bool HostSaveScreenshot(const std::string& path) {
  SDL_Surface* screen = ComposeScreen();
  if (screen == nullptr || SDL_SaveBMP(screen, path.c_str()) != 0) {
    TheHost().error = std::string("cannot save the screen: ") + SDL_GetError();
    return false;
  }
  return true;
}

void HostPointerDown(int x, int y) {
  RouteDown(POINT{x, y});
}
void HostPointerMove(int x, int y) {
  RouteMove(POINT{x, y});
}
void HostPointerUp(int x, int y) {
  RouteUp(POINT{x, y});
}

void HostTap(int x, int y) {
  RouteDown(POINT{x, y});
  RouteUp(POINT{x, y});
}

void HostKeyPress(UINT virtualKey, bool ctrl) {
  if (ctrl) detail::SetKeyDown(VK_CONTROL, true);
  RouteKey(virtualKey, true);
  RouteKey(virtualKey, false);
  if (ctrl) detail::SetKeyDown(VK_CONTROL, false);
}

bool HostRunUntilIdle() {
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  HostPresent();
  return true;
}

}  // namespace pulsewell::platform
