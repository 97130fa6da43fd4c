// Stylus and key input routed to windows: the pressed window keeps the stylus until release
// (or the captured window takes it), non-client parts get the layer's own messages, keys go to
// the focus window.
#include "platform/message/message_queue_hooks.h"
#include "platform/ui/screen_host.h"
#include "platform/ui/window_internal.h"

namespace pulsewell::platform {
namespace {

// Turns stylus, wheel and key input into queued window messages. A press stores its window and
// part in `pressed`; moves and the release find that target again through CurrentTarget and reach
// it through Deliver, with the capture window as the fallback. Keys and wheel turns ignore the
// press and choose their window afresh each time.
struct PointerTarget {
  HWND window = nullptr;
  WindowPart part = WindowPart::None;
};

// User-interface thread only.
PointerTarget pressed;

void Deliver(const PointerTarget& target, UINT clientMessage, UINT nonClientMessage,
             POINT screenPoint) {
  if (!IsLiveWindow(target.window)) return;
  if (target.part == WindowPart::Client) {
    POINT local = screenPoint;
    ScreenToClient(target.window, &local);
    // The casts keep the low 16 bits, so a drag 5 pixels left of the client area travels as 0xFFFB
    // and must be read back as signed.
    detail::QueueInputMessage(
        MSG{target.window, clientMessage, MK_LBUTTON,
            MAKELPARAM(static_cast<WORD>(local.x), static_cast<WORD>(local.y)), 0, screenPoint});
    return;
  }
  // Non-client positions count from the window's own corner: screen x 130 over a left edge at 100
  // gives 30.
  const RECT screen = ScreenRectOf(target.window);
  const POINT local{screenPoint.x - screen.left, screenPoint.y - screen.top};
  detail::QueueInputMessage(MSG{target.window, nonClientMessage, static_cast<WPARAM>(target.part),
                                MAKELPARAM(static_cast<WORD>(local.x), static_cast<WORD>(local.y)),
                                0, screenPoint});
}

PointerTarget CurrentTarget() {
  // A live press outranks the capture, so capture taken in the middle of a drag does not redirect
  // it.
  if (IsLiveWindow(pressed.window)) return pressed;
  HWND captured = GetCapture();
  if (IsLiveWindow(captured)) return PointerTarget{captured, WindowPart::Client};
  return PointerTarget{};
}

HWND KeyTarget() {
  if (HWND focus = GetFocus(); IsLiveWindow(focus) && AcceptsInput(focus)) return focus;
  if (HWND active = GetActiveWindow(); IsLiveWindow(active)) return active;
  return FirstTopLevelWindow();
}

}  // namespace

void RouteStylusDown(POINT point) {
  WindowPart part;
  HWND hit = WindowFromScreenPoint(point, &part);
  HWND captured = GetCapture();
  // Capture takes a press that hits no window or one outside its subtree; a hit inside goes on to
  // the ordinary test and keeps its own part.
  if (IsLiveWindow(captured) && (hit == nullptr || !IsDescendantOf(hit, captured))) {
    pressed = PointerTarget{captured, WindowPart::Client};
  } else if (hit != nullptr && AcceptsInput(hit)) {
    pressed = PointerTarget{hit, part};
  } else {
    pressed = PointerTarget{};
    return;
  }
  Deliver(pressed, WM_LBUTTONDOWN, kMsgNonClientDown, point);
}

void RouteStylusMove(POINT point) {
  Deliver(CurrentTarget(), WM_MOUSEMOVE, kMsgNonClientMove, point);
}

void RouteStylusUp(POINT point) {
  Deliver(CurrentTarget(), WM_LBUTTONUP, kMsgNonClientUp, point);
  // Cleared after delivery, since CurrentTarget reads the press to find who gets the release.
  pressed = PointerTarget{};
}

void RouteKey(UINT key, bool down, bool repeat) {
  HWND target = KeyTarget();
  if (target == nullptr) return;
  const auto held = [](int modifier) { return (GetKeyState(modifier) & 0x8000) != 0; };
  // Modifiers are recorded as the key is queued, because TranslateAccelerator later reads them
  // from lParam.
  const LPARAM flags = 1 | (repeat ? kKeyWasDown : 0) | (held(VK_CONTROL) ? kKeyControlHeld : 0) |
                       (held(VK_SHIFT) ? kKeyShiftHeld : 0) | (held(VK_MENU) ? kKeyAltHeld : 0);
  detail::QueueInputMessage(MSG{target, down ? WM_KEYDOWN : WM_KEYUP, key, flags, 0, POINT{0, 0}});
}

void RouteWheel(int notches) {
  HWND target = KeyTarget();
  if (target == nullptr) return;
  const auto delta = static_cast<WORD>(static_cast<int16_t>(notches * kWheelDelta));
  detail::QueueInputMessage(MSG{target, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), 0, 0, POINT{0, 0}});
}

void ForgetStylusPress() {
  pressed = PointerTarget{};
}

void CancelStylusPressWithin(HWND window) {
  if (!IsLiveWindow(pressed.window) || pressed.part != WindowPart::Client ||
      !IsDescendantOf(pressed.window, window))
    return;
  HWND target = pressed.window;
  // Cleared before the send: the handler runs inside SendMessage, and any input it routes must not
  // find the old press.
  pressed = PointerTarget{};
  SendMessage(target, WM_CANCELMODE, 0, 0);
}

void RouteCloseRequest() {
  if (HWND first = FirstTopLevelWindow(); IsLiveWindow(first)) {
    PostMessage(first, WM_CLOSE, 0, 0);
  } else {
    PostQuitMessage(0);
  }
}

}  // namespace pulsewell::platform
