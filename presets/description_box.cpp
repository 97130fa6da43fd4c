#include "presets/description_box.h"

#include <cstdint>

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

int Width(const std::wstring& text, size_t begin, size_t end) {
  if (end <= begin) return 0;
  int hundredths = 0;
  for (size_t i = begin; i < end; ++i) hundredths += Advance(text[i]);
  return hundredths / 100 + kOverhang;
}

// The lines of one paragraph: as many whole words as fit a line, a word too wide for a line
// alone broken where it overflows; the spaces at a break go.
int ParagraphLines(const std::wstring& paragraph) {
  const size_t n = paragraph.size();
  if (n == 0) return 1;
  int lines = 0;
  size_t position = 0;
  while (position < n) {
    size_t lineEnd = position;
    size_t next = position;
    for (size_t i = position; i < n;) {
      size_t wordEnd = i;
      while (wordEnd < n && paragraph[wordEnd] != L' ') ++wordEnd;
      if (Width(paragraph, position, wordEnd) > kDescriptionBoxWidth) break;
      lineEnd = wordEnd;
      i = wordEnd;
      while (i < n && paragraph[i] == L' ') ++i;
      next = i;
    }
    if (lineEnd == position) {
      size_t k = position + 1;
      while (k < n && paragraph[k] != L' ' &&
             Width(paragraph, position, k + 1) <= kDescriptionBoxWidth) {
        ++k;
      }
      next = k;
    }
    ++lines;
    position = next;
    while (position < n && paragraph[position] == L' ') ++position;
  }
  return lines;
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
