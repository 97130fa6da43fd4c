// The test driver: reads the composed screen and feeds input where the host's own events go.
#include "platform/host/testing/host_driver.h"

#include "platform/host/host_internal.h"
#include "platform/message/keyboard_state.h"
#include "platform/message/message.h"
#include "platform/ui/screen_host.h"

namespace pulsewell::platform {

ScreenImage HostCaptureScreen() {
  ScreenImage image;
  SDL_Surface* screen = ComposeScreen();
  // Without a composed screen the image stays 0 by 0 with no bytes, so Pixel answers 0xFFFFFFFF
  // for any point.
  if (screen == nullptr) return image;
  image.width = screen->w;
  image.scale = DrawingScale();
  image.height = screen->h;
  image.rgb.resize(static_cast<size_t>(image.width * image.height * 3));
  // The pitch counts bytes and may include padding, so the row offset is added to a byte pointer
  // before the cast to 32-bit pixels.
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(screen->pixels) +
                                                      y * screen->pitch);
    for (int x = 0; x < image.width; ++x) {
      Uint8 r, g, b;
      SDL_GetRGB(row[x], screen->format, &r, &g, &b);
      // The copy has no padding: at width 240, pixel (5, 2) starts at byte (2 * 240 + 5) * 3 =
      // 1455.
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
    detail::SetHostError(std::string("cannot save the screen: ") + SDL_GetError());
    return false;
  }
  return true;
}

void HostPointerDown(int x, int y) {
  RouteStylusDown(POINT{x, y});
}
void HostPointerMove(int x, int y) {
  RouteStylusMove(POINT{x, y});
}
void HostPointerUp(int x, int y) {
  RouteStylusUp(POINT{x, y});
}

void HostTap(int x, int y) {
  RouteStylusDown(POINT{x, y});
  RouteStylusUp(POINT{x, y});
}

void HostKeyPress(UINT virtualKey, bool ctrl) {
  HostKeyHeld(virtualKey, ctrl, 0);
}

void HostKeyPress(UINT virtualKey, bool ctrl, bool alt) {
  // Alt encloses the whole press, Control included; only the key table changes, no key event is
  // sent for Alt itself.
  if (alt) detail::SetKeyDown(VK_MENU, true);
  HostKeyHeld(virtualKey, ctrl, 0);
  if (alt) detail::SetKeyDown(VK_MENU, false);
}

void HostKeyHeld(UINT virtualKey, bool ctrl, int repeats) {
  // Set before the key goes down and cleared after it is up, so GetKeyState reports Control
  // throughout.
  if (ctrl) detail::SetKeyDown(VK_CONTROL, true);
  detail::HostKey(virtualKey, true);
  // With `repeats` 2 the key gets three downs and one up; 0 gives a plain press.
  for (int i = 0; i < repeats; ++i) detail::HostKey(virtualKey, true, true);
  detail::HostKey(virtualKey, false);
  if (ctrl) detail::SetKeyDown(VK_CONTROL, false);
}

void HostWheel(int notches) {
  RouteWheel(notches);
}

bool HostRunUntilIdle() {
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // PeekMessage has already removed the quit, so it is posted again for the next loop to find,
      // with the same exit code.
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  // Reached only once the queue is empty, so what the dispatched paints drew is presented
  // together.
  PresentScreen();
  return true;
}

}  // namespace pulsewell::platform
