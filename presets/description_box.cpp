#include "presets/description_box.h"

#include <cstdint>
#include <string_view>

#include "base/word_wrap.h"

namespace pulsewell {

namespace {

// Advance widths in hundredths of a pixel of ' ' (32) to '~' (126), as a run of each letter
// measures (hinting rounds most to whole pixels).
constexpr uint16_t kAdvance[95] = {
    300, 300, 400, 500, 500, 800, 700, 200, 300, 300, 400, 500,  // space to +
    300, 300, 300, 300, 500, 450, 500, 500, 500, 500, 500, 500,  // , to 7
    500, 500, 300, 300, 500, 500, 500, 600, 900, 700, 700, 700,  // 8 to C
    700, 600, 600, 700, 700, 300, 500, 700, 600, 800, 700, 700,  // D to O
    600, 700, 700, 600, 600, 700, 600, 900, 600, 600, 600, 300,  // P to [
    300, 300, 501, 501, 300, 501, 600, 500, 600, 500, 301, 600,  // \ to g
    600, 300, 301, 501, 300, 800, 600, 600, 600, 600, 400, 500,  // h to s
    300, 600, 500, 701, 500, 500, 500, 400, 300, 400, 500,       // t to ~
};
constexpr int kWidest = 900;
// What the last letter's ink may reach beyond the advances ('w' and '_' do), in pixels.
constexpr int kOverhang = 1;

int Advance(wchar_t c) {
  return c >= 32 && c <= 126 ? kAdvance[c - 32] : kWidest;
}

int Width(std::wstring_view piece) {
  if (piece.empty()) return 0;
  int hundredths = 0;
  for (wchar_t c : piece) hundredths += Advance(c);
  return hundredths / 100 + kOverhang;
}

// The lines of one paragraph, broken as the window system's text drawing breaks them.
int ParagraphLines(const std::wstring& paragraph) {
  return static_cast<int>(WrapParagraph(paragraph, kDescriptionBoxWidth, Width).size());
}

}  // namespace

int DescriptionLines(const std::wstring& text) {
  if (text.empty()) return 0;
  int lines = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(L'\n', start);
    std::wstring paragraph = text.substr(start, end == std::wstring::npos ? end : end - start);
    if (!paragraph.empty() && paragraph.back() == L'\r') paragraph.pop_back();
    // A final line feed ends the last line; it does not start another.
    if (end == std::wstring::npos && paragraph.empty() && start > 0) break;
    lines += ParagraphLines(paragraph);
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return lines;
}

bool DescriptionFits(const std::wstring& text) {
  return DescriptionLines(text) <= kDescriptionBoxLines;
}

std::wstring FittingDescription(const std::wstring& text) {
  std::wstring cut = text;
  while (!cut.empty() && !DescriptionFits(cut)) {
    const size_t space = cut.find_last_of(L" \n");
    cut.erase(space == std::wstring::npos ? 0 : space);
  }
  return cut;
}

}  // namespace pulsewell
