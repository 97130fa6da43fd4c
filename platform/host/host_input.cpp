// The host's input: SDL mouse, touch-as-mouse and key events turned into the emulated screen's
// stylus and keys (routed to windows by the window system), and the layer's rotation key.
#include <algorithm>

#include "platform/host/host.h"
#include "platform/host/host_internal.h"
#include "platform/message/keyboard_state.h"
#include "platform/message/message.h"
#include "platform/ui/screen_host.h"

namespace pulsewell::platform {
namespace {

// Returns 0 for a key with no counterpart, which HandleHostInput takes as "drop the event". SDL's
// letter codes are lowercase while the virtual keys are uppercase, so a letter is moved by its
// distance from the start: SDLK_c is 2 past SDLK_a and gives 'A' + 2, 'C'.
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
    // Both characters give the one virtual key, so a layout that has either as its unshifted key
    // works.
    case SDLK_EQUALS:
    case SDLK_PLUS:
      return VK_OEM_PLUS;
    case SDLK_MINUS:
      return VK_OEM_MINUS;
    case SDLK_KP_PLUS:
      return VK_ADD;
    case SDLK_KP_MINUS:
      return VK_SUBTRACT;
    case SDLK_F4:
      return VK_F4;
    // Left and right modifiers share one code, so either Ctrl satisfies HostKey's test for the
    // rotation key.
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

}  // namespace

namespace detail {

void HostKey(UINT key, bool down, bool repeat) {
  // Recorded before anything is routed, also for a press that is swallowed below, so key state
  // queries made while the key is handled already include it.
  SetKeyDown(key, down);
  if (down && key == 'R' && (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
    // The layer's own key: the program never sees it. Held down, it must not keep turning.
    if (!repeat) HostRotateScreen();
    return;
  }
  RouteKey(key, down, repeat);
}

void HandleHostInput(const SDL_Event& event, int scale) {
  // Whole division sends every display pixel of a scaled block to the same logical pixel: at scale
  // 2, (361, 95) becomes (180, 47). The lower bound of 1 rules out a division by zero.
  const auto toScreen = [scale](int x, int y) {
    const int factor = std::max(1, scale);
    return POINT{x / factor, y / factor};
  };
  switch (event.type) {
    case SDL_QUIT:
      RouteCloseRequest();
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) {
        RouteStylusDown(toScreen(event.button.x, event.button.y));
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) {
        RouteStylusUp(toScreen(event.button.x, event.button.y));
      }
      break;
    case SDL_MOUSEMOTION:
      // A stylus has no hover, so motion counts only while the left button is held.
      if ((event.motion.state & SDL_BUTTON_LMASK) != 0) {
        RouteStylusMove(toScreen(event.motion.x, event.motion.y));
      }
      break;
    case SDL_MOUSEWHEEL: {
      // SDL negates the wheel's values when the direction is flipped; negating them again gives
      // one sign convention for both settings.
      const int notches =
          event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (notches != 0) RouteWheel(notches);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (UINT key = VirtualKeyOf(event.key.keysym.sym); key != 0) {
        HostKey(key, event.type == SDL_KEYDOWN, event.key.repeat != 0);
      }
      break;
    default:
      break;
  }
}

}  // namespace detail
}  // namespace pulsewell::platform
