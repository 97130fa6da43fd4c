// Word breaking: one paragraph (no line feeds) cut into lines no wider than a width, as the
// window system's text drawing and the preset reader's description check both lay text out.
// The width of a piece of text comes from the caller, so each measures with its own face.
//
// Any thread; no state.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace pulsewell {

// The width of a piece of text, in the caller's units.
using TextWidth = std::function<int(std::wstring_view piece)>;

// The lines of `paragraph` no wider than `maxWidth`: as many whole words as fit a line,
// breaking after spaces; a word too wide for a line alone is broken where it overflows (one
// letter at the least). The spaces at a break belong to no line. An empty paragraph is one
// empty line. Each line views `paragraph`.
std::vector<std::wstring_view> WrapParagraph(std::wstring_view paragraph, int maxWidth,
                                             const TextWidth& width);

}  // namespace pulsewell
