// The host's scale from PULSEWELL_SCALE and the display.
#include "platform/host/scale_choice.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/ui/screen_host.h"

namespace pulsewell::platform {
namespace {

constexpr double kDisplayShare = 0.85;
constexpr float kUnscaledDpi = 96.0f;

}  // namespace

int ParseScale(const char* value) {
  if (value == nullptr) return 0;
  while (*value == ' ' || *value == '\t') ++value;
  double scale = 0;
  // from_chars reads "1.5" the same under every locale; what follows the number is ignored.
  const auto [end, error] = std::from_chars(value, value + std::strlen(value), scale);
  // from_chars also accepts "inf" and "nan", which must not reach the cast to int.
  if (error != std::errc{} || end == value || !std::isfinite(scale)) return 0;
  // "1.5" gives floor(2.0) = 2, "1.4" gives 1, and "0.4" gives 0, which counts as no scale.
  const double rounded = std::floor(scale + 0.5);
  if (rounded < 1) return 0;
  // Limited while still a double, because a huge number such as 1e12 would not fit an int.
  return static_cast<int>(std::min<double>(rounded, kMaximumScale));
}

int FittingScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int across = static_cast<int>(std::floor(kDisplayShare * usable.w / kScreenShortSide));
  const int down = static_cast<int>(std::floor(kDisplayShare * usable.h / kScreenLongSide));
  // The tighter side decides. A display too small for even one factor gives 0 here, raised to 1.
  return std::clamp(std::min(across, down), 1, kMaximumScale);
}

int DisplayScale() {
  float diagonal = 0, horizontal = 0, vertical = 0;
  if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) != 0 || horizontal <= 0) return 0;
  const int scale = static_cast<int>(std::lround(horizontal / kUnscaledDpi));
  // 144 dpi is 1.5 and rounds to 2; 120 dpi is 1.25, rounds to 1 and leaves the choice to
  // FittingScale.
  return scale >= 2 ? std::min(scale, FittingScale()) : 0;
}

int ChooseScale() {
  if (const int wanted = ParseScale(std::getenv("PULSEWELL_SCALE")); wanted >= 1) return wanted;
  if (const int display = DisplayScale(); display >= 1) return display;
  return FittingScale();
}

}  // namespace pulsewell::platform
