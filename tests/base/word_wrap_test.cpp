#include "base/word_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pulsewell {
namespace {

// One unit a letter, a space included.
int Letters(std::wstring_view piece) {
  return static_cast<int>(piece.size());
}

TEST(WordWrap, BreaksAfterSpacesAndInsideAWordTooWideAlone) {
  struct Case {
    const wchar_t* paragraph;
    int maxWidth;
    std::vector<std::wstring> lines;
  };
  const Case cases[] = {
      {L"", 10, {L""}},
      {L"one two three", 7, {L"one two", L"three"}},
      {L"one two three", 13, {L"one two three"}},
      {L"ab cd", 4, {L"ab", L"cd"}},
      {L"a   b", 1, {L"a", L"b"}},  // the spaces at a break go
      {L"ab  ", 10, {L"ab"}},       // and so do those at the end
      {L"  ab", 10, {L"  ab"}},     // those at the start stay
      {L"abcdefgh", 3, {L"abc", L"def", L"gh"}},
      {L"x abcdefgh y", 4, {L"x", L"abcd", L"efgh", L"y"}},
      {L"ab", 0, {L"a", L"b"}},  // one letter a line at the least
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> lines;
    for (std::wstring_view line : WrapParagraph(c.paragraph, c.maxWidth, Letters))
      lines.emplace_back(line);
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(std::wstring(c.paragraph)) << " in "
                              << c.maxWidth;
  }
}

// A face's width is not the sum of its words' (kerning, the last letter's overhang): a line
// is measured whole, from its first letter to the end of its last word.
TEST(WordWrap, MeasuresEachLineWhole) {
  std::vector<std::wstring> measured;
  const auto overhanging = [&](std::wstring_view piece) {
    measured.emplace_back(piece);
    return static_cast<int>(piece.size()) + 1;
  };
  const auto lines = WrapParagraph(L"ab cd ef", 6, overhanging);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], L"ab cd");
  EXPECT_EQ(lines[1], L"ef");
  EXPECT_EQ(measured, (std::vector<std::wstring>{L"ab", L"ab cd", L"ab cd ef", L"ef"}));
}

}  // namespace
}  // namespace pulsewell
