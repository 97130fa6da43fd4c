// How many pixels of the display each logical pixel of the emulated screen takes: the scale the
// window system draws at and the host window's size. Chosen once per host life, when the host
// comes up (user-interface thread, SDL video running).
//
// PULSEWELL_SCALE, when it holds a scale, wins: a whole factor ("3") or a scale written the
// way desktops write theirs ("1.5", "2.25"), rounded to the nearest whole factor. Otherwise
// the display's own scale where SDL reports one (a display of at least twice the 96 dpi of an
// unscaled desktop), never larger than what fits; otherwise the largest whole factor whose
// window fits in 85 % of the display's usable bounds. Always 1 to 16.
#pragma once

namespace pulsewell::platform {

inline constexpr int kMaximumScale = 16;

// The whole factor a PULSEWELL_SCALE value asks for; 0 when it holds no scale of 1 or more.
int ParseScale(const char* value);
// The display's scale when SDL reports its density and the display is a high-density one;
// 0 otherwise.
int DisplayScale();
// The largest whole factor whose window fits the display, at least 1.
int FittingScale();
int ChooseScale();

}  // namespace pulsewell::platform
