// The host's scale from PULSEWELL_SCALE and the display.
#include "platform/host/scale_choice.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/terminal_text.h"
#include "platform/ui/screen_host.h"

namespace pulsewell::platform {
namespace {

// Leaves some room around a window whose size the program picks itself; a scale the user asks for
// may fill the usable bounds, as ChooseScale passes 1.0 for it.
constexpr double kDisplayShare = 0.85;
constexpr float kUnscaledDpi = 96.0f;

}  // namespace

int ParseScale(const char* value) {
  if (value == nullptr) return 0;
  while (*value == ' ' || *value == '\t') ++value;
  double scale = 0;
  // from_chars reads "1.5" the same under every locale.
  const char* last = value + std::strlen(value);
  const auto [end, error] = std::from_chars(value, last, scale);
  // from_chars also accepts "inf" and "nan", which cannot be rounded to a factor.
  if (error != std::errc{} || end == value || !std::isfinite(scale)) return 0;
  // After the number only a factor's "x" and white space.
  const std::string_view rest(end, static_cast<size_t>(last - end));
  const size_t x = rest.find_first_not_of(" \t");
  // "3x" and "3 x " pass; "3xx" and "3 px" do not.
  if (x != std::string_view::npos &&
      !((rest[x] == 'x' || rest[x] == 'X') && rest.find_first_not_of(" \t", x + 1) == rest.npos)) {
    return 0;
  }
  // Halves go up: 1.5 gives 2, 2.25 gives 2, and 0.4 gives 0, which counts as no scale.
  const double rounded = std::floor(scale + 0.5);
  if (rounded < 1) return 0;
  // Limited while still a double, because a value such as 1e30 does not fit an int.
  return static_cast<int>(std::min<double>(rounded, kMaximumScale));
}

int ScaleFor(const char* value, int largestFitting, int fallback, std::string& note) {
  note.clear();
  // A variable set to nothing counts as unset and gets no note.
  if (value == nullptr || *value == '\0') return fallback;
  const int wanted = ParseScale(value);
  if (wanted == 0) {
    note = "PULSEWELL_SCALE=" + std::string(value) +
           " is no scale (a whole factor such as 2, or a desktop scale such as 1.5); ignored";
    return fallback;
  }
  // Only an asked scale is held to the limit; the fallback is returned as given.
  if (largestFitting > 0 && wanted > largestFitting) {
    note = "PULSEWELL_SCALE=" + std::string(value) + " makes a window larger than the screen; " +
           "scale " + std::to_string(largestFitting) + " is the largest that fits";
    return largestFitting;
  }
  return wanted;
}

namespace {

// The largest whole factor whose window fits in `share` of the display's usable bounds; 0
// when SDL does not say how large they are.
int LargestWithin(double share) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 0;
  const int across = static_cast<int>(std::floor(share * usable.w / kScreenShortSide));
  const int down = static_cast<int>(std::floor(share * usable.h / kScreenLongSide));
  // The tighter direction decides. The result is at least 1 even if that window does not fit, so 0
  // always means unknown bounds.
  return std::clamp(std::min(across, down), 1, kMaximumScale);
}

}  // namespace

int FittingScale() {
  // Turns the 0 for unknown bounds into a usable scale.
  return std::max(1, LargestWithin(kDisplayShare));
}

int DisplayScale() {
  float diagonal = 0, horizontal = 0, vertical = 0;
  if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) != 0 || horizontal <= 0) return 0;
  const int scale = static_cast<int>(std::lround(horizontal / kUnscaledDpi));
  // 192 dpi gives 2; 120 dpi gives 1.25, rounded to 1, and so 0, which leaves the choice to
  // FittingScale.
  return scale >= 2 ? std::min(scale, FittingScale()) : 0;
}

int ChooseScale() {
  const char* value = std::getenv("PULSEWELL_SCALE");
  const int wanted = ParseScale(value);
  int fallback = 0;
  // The display's density matters only when the variable holds no scale.
  if (wanted == 0) {
    const int display = DisplayScale();
    fallback = display >= 1 ? display : FittingScale();
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool offscreen = driver != nullptr && std::strcmp(driver, "offscreen") == 0;
  std::string note;
  const int scale = ScaleFor(value, offscreen ? 0 : LargestWithin(1.0), fallback, note);
  static bool said = false;
  if (!note.empty() && !said) {
    said = true;
    std::fprintf(stderr, "pulsewell: %s\n", TerminalText(note).c_str());
  }
  return scale;
}

}  // namespace pulsewell::platform
