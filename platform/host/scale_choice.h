// How many pixels of the display each logical pixel of the emulated screen takes: the scale the
// window system draws at and the host window's size. Chosen once per host life, when the host
// comes up (user-interface thread, SDL video running).
//
// PULSEWELL_SCALE, when it holds a scale, wins: a whole factor ("3", "3x") or a scale written
// the way desktops write theirs ("1.5", "2.25"), rounded to the nearest whole factor; one whose
// window would not fit the display's usable bounds is reduced to the largest that does (not on
// the offscreen driver, whose display is no screen). Otherwise the display's own scale where
// SDL reports one (a display of at least twice the 96 dpi of an unscaled desktop), never larger
// than what fits; otherwise the largest whole factor whose window fits in 85 % of the
// display's usable bounds. Always 1 to 16. A value that is no scale, and a reduction, are
// said once per process in a line on standard error.
#pragma once

#include <string>

namespace pulsewell::platform {

inline constexpr int kMaximumScale = 16;

// The whole factor a PULSEWELL_SCALE value asks for; 0 when it holds no scale of 1 or more.
int ParseScale(const char* value);
// The scale for a PULSEWELL_SCALE value (null when unset): `fallback` when there is none,
// at most `largestFitting` (0: no bound); `note` gets the line that says why when the value
// is refused or reduced, and is left empty otherwise.
int ScaleFor(const char* value, int largestFitting, int fallback, std::string& note);
// The display's scale when SDL reports its density and the display is a high-density one;
// 0 otherwise.
int DisplayScale();
// The largest whole factor whose window fits the display, at least 1.
int FittingScale();
int ChooseScale();

}  // namespace pulsewell::platform
