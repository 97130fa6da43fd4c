/*
 * Fills each line greedily, measuring the whole candidate line again for each added word rather
 * than summing word widths.
 */
#include "base/word_wrap.h"

namespace pulsewell {

std::vector<std::wstring_view> WrapParagraph(std::wstring_view paragraph, int maxWidth,
                                             const TextWidth& width) {
  std::vector<std::wstring_view> lines;
  const size_t n = paragraph.size();
  if (n == 0) lines.emplace_back();
  size_t position = 0;
  while (position < n) {
    size_t lineEnd = position;
    size_t next = position;
    for (size_t i = position; i < n;) {
      size_t wordEnd = i;
      while (wordEnd < n && paragraph[wordEnd] != L' ') ++wordEnd;
      if (width(paragraph.substr(position, wordEnd - position)) > maxWidth) break;
      lineEnd = wordEnd;
      i = wordEnd;
      while (i < n && paragraph[i] == L' ') ++i;
      next = i;
    }
    // No word fitted, so the first letter is taken unmeasured, which keeps `position` moving even
    // when `maxWidth` is narrower than one letter. At one unit per letter and a `maxWidth` of 3,
    // "abcde" gives "abc" and "de".
    if (lineEnd == position) {
      size_t k = position + 1;
      while (k < n && paragraph[k] != L' ' &&
             width(paragraph.substr(position, k + 1 - position)) <= maxWidth) {
        ++k;
      }
      lineEnd = k;
      next = k;
    }
    lines.push_back(paragraph.substr(position, lineEnd - position));
    position = next;
    while (position < n && paragraph[position] == L' ') ++position;
  }
  return lines;
}

}  // namespace pulsewell
