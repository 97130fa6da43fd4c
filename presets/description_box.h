// Whether a preset's description fits the main window's description box: 205 x 90 logical
// pixels ((20, 40)-(225, 130)), its text in the description font ("Impact", 13 px cell,
// normal weight) broken at spaces, 13 px a line; six lines fit.
//
// The renderer checks preset files as the player does but has no window system, so the text
// is laid out here with the advance widths of the face the window system resolves "Impact"
// to (Liberation Sans Narrow Bold at a 13 px cell), breaking lines as its text drawing does.
// A letter beyond ASCII counts as wide as the widest ASCII letter. A test holds this layout
// against the window system's own.
//
// Any thread; no state.
#pragma once

#include <string>

namespace pulsewell {

// The box's place in the main window, in logical pixels; the window draws the description here.
inline constexpr int kDescriptionBoxLeft = 20;
inline constexpr int kDescriptionBoxTop = 40;
inline constexpr int kDescriptionBoxWidth = 205;
inline constexpr int kDescriptionBoxHeight = 90;
inline constexpr int kDescriptionLineHeight = 13;
inline constexpr int kDescriptionBoxLines = kDescriptionBoxHeight / kDescriptionLineHeight;

// The lines `text` takes in the description box.
int DescriptionLines(const std::wstring& text);

bool DescriptionFits(const std::wstring& text);

// The longest start of `text`, cut after a whole word, that fits the box; `text` itself when
// it fits.
std::wstring FittingDescription(const std::wstring& text);

}  // namespace pulsewell
