// Whether a preset's description fits the main window's description box: the box is
// 205 x 90 logical pixels ((20, 40)-(225, 130)) and its text is the description font
// ("Impact", 13 px cell, normal weight; whatever the font configuration resolves that to),
// broken at spaces. The text fits when its lines, at 13 px each, take at most the box's
// height: six lines. Measured with the same layout the window draws with.
//
// Main thread (the fonts are opened on first use and kept).
#pragma once

#include <string>

namespace pulsewell {

inline constexpr int kDescriptionBoxWidth = 205;
inline constexpr int kDescriptionBoxHeight = 90;
inline constexpr int kDescriptionFontHeight = 13;

// The height in pixels `text` takes in the description box.
int DescriptionHeight(const std::wstring& text);

bool DescriptionFits(const std::wstring& text);

// The longest start of `text`, cut after a whole word, that fits the box; `text` itself when
// it fits.
std::wstring FittingDescription(const std::wstring& text);

}  // namespace pulsewell
