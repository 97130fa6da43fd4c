// The host window: SDL video, the composed emulated screen shown 1:1 at the host's scale, and
// the event wait of the loop. It installs itself into the window system as the screen's host.
#include "platform/host/host.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>

#include "platform/host/display_loss.h"
#include "platform/host/host_internal.h"
#include "platform/host/scale_choice.h"
#include "platform/host/session_bus.h"
#include "platform/host/x11_wait.h"
#include "platform/ui/screen_host.h"
#include "platform/ui/window_internal.h"

namespace pulsewell::platform {
namespace {

struct Host {
  std::atomic<bool> up{false};
  std::atomic<bool> wakePending{false};
  std::atomic<bool> x11{false};  // the loop waits through x11_wait
  Uint32 wakeEvent = 0;
  SDL_Window* window = nullptr;
  int scale = 1;
  bool shown = false;
  std::string error;
};

Host& TheHost() {
  static Host host;
  return host;
}

void ResizeHostWindow() {
  Host& host = TheHost();
  const SIZE screen = ScreenSize();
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

void Show() {
  Host& host = TheHost();
  if (!host.up) return;
  if (!host.shown) {
    SDL_ShowWindow(host.window);
    host.shown = true;
  }
  SDL_RaiseWindow(host.window);
}

void SetTitle(const std::string& utf8) {
  if (TheHost().up) SDL_SetWindowTitle(TheHost().window, utf8.c_str());
}

void SetIcon(SDL_Surface* icon) {
  if (TheHost().up) SDL_SetWindowIcon(TheHost().window, icon);
}

void PumpInput() {
  Host& host = TheHost();
  if (!host.up) return;
  detail::TakeIdleTimerReset();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == host.wakeEvent) {
      host.wakePending = false;
    } else if (event.type == SDL_WINDOWEVENT) {
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        MarkScreenDirty();
      }
    } else {
      detail::HandleHostInput(event, host.scale);
    }
  }
}

void Present() {
  Host& host = TheHost();
  RECT area;
  if (!host.up || !host.shown || !TakeScreenDirty(&area)) return;
  // Only what changed is composed and sent to the display.
  SDL_Surface* composed = ComposeScreenArea(area);
  SDL_Surface* target = SDL_GetWindowSurface(host.window);
  if (composed == nullptr || target == nullptr) return;
  // The screen is drawn at the window's resolution: shown 1:1.
  if (composed->w == target->w && composed->h == target->h) {
    SDL_Rect part = ScaledRect(area, DrawingScale());
    SDL_Rect to = part;
    SDL_BlitSurface(composed, &part, target, &to);
    SDL_UpdateWindowSurfaceRects(host.window, &part, 1);
  } else {
    SDL_BlitScaled(composed, nullptr, target, nullptr);
    SDL_UpdateWindowSurface(host.window);
  }
}

void WaitForEvents(int timeoutMs) {
  Host& host = TheHost();
  if (!host.up) return;
  if (host.x11) {
    detail::X11Wait(timeoutMs);
  } else {
    SDL_WaitEventTimeout(nullptr, timeoutMs < 0 ? -1 : timeoutMs);
  }
}

void Wake() {
  Host& host = TheHost();
  if (!host.up) return;
  if (host.x11) {
    detail::X11Wake();
    return;
  }
  if (host.wakePending.exchange(true)) return;
  SDL_Event event{};
  event.type = host.wakeEvent;
  if (SDL_PushEvent(&event) != 1) host.wakePending = false;
}

const ScreenHost kScreenHost{HostInit,  Show,    SetTitle,      SetIcon,
                             PumpInput, Present, WaitForEvents, Wake};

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
  // Before SDL's video, whose own D-Bus start would wait on a silent session bus for ever.
  ProbeSessionBus();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    host.error = std::string("cannot start the display: ") + SDL_GetError();
    return false;
  }
  if (!RequestedOrRealDriver()) {
    host.error = kNoDisplay;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  detail::InstallDisplayLossExit();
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
  host.x11 = detail::OpenX11Wait(host.window);
  host.shown = false;
  host.error.clear();
  host.up = true;
  SetDrawingScale(host.scale);
  InstallScreenHost(&kScreenHost);
  MarkScreenDirty();
  return true;
}

const std::string& HostError() {
  return TheHost().error;
}
void HostShutdown() {
  Host& host = TheHost();
  if (!host.up) return;
  CloseScreen();
  host.up = false;
  host.wakePending = false;
  host.x11 = false;
  detail::CloseX11Wait();
  SDL_DestroyWindow(host.window);
  host.window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int HostScale() {
  return TheHost().scale;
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

namespace detail {
void SetHostError(std::string error) {
  TheHost().error = std::move(error);
}
}  // namespace detail

}  // namespace pulsewell::platform
