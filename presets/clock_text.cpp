/*
 * Formats whole seconds as clock text and parses such text back by splitting it at the colons; the
 * spelling may change on the way, since "61:30" parses to 3690, which formats as "1:01:30".
 */
#include "presets/clock_text.h"

#include <cstdio>

namespace pulsewell {

std::string ClockText(int64_t seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

int64_t ParseClockText(std::string_view text) {
  int64_t parts[3] = {};
  size_t digits[3] = {};
  int last = 0;
  for (const char c : text) {
    if (c == ':') {
      // An empty field before a colon or a third colon ends here, so last never indexes past
      // parts.
      if (digits[last] == 0 || ++last > 2) return -1;
    } else if (c >= '0' && c <= '9') {
      // Six digits at most, leading zeros included: even 999999 hours times 3600 stays far inside
      // int64_t.
      if (++digits[last] > 6) return -1;
      parts[last] = parts[last] * 10 + (c - '0');
    } else {
      return -1;
    }
  }
  // Seconds are two digits below 60; so are the minutes of "h:mm:ss".
  if (last == 0 || digits[last] != 2 || parts[last] > 59) return -1;
  if (last == 1) return parts[0] * 60 + parts[1];
  if (digits[1] != 2 || parts[1] > 59) return -1;
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

}  // namespace pulsewell
