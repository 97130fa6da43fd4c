/*
 * Checks both directions between wide text and UTF-8: valid text survives the round trip, and
 * malformed input becomes U+FFFD while its neighbours are kept.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace pulsewell {
namespace {

TEST(Utf8, WideTextRoundTripsThroughEveryEncodingLength) {
  const std::wstring text = L"A\u00e9\u20ac\U0001F3B5 z";  // 1, 2, 3 and 4 bytes
  const std::string utf8 = Utf8FromWide(text.c_str());
  EXPECT_EQ(utf8, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5 z");
  EXPECT_EQ(WideFromUtf8(utf8), text);
  // The length counts wide characters, not bytes: 2 takes A and é, giving three bytes.
  EXPECT_EQ(Utf8FromWide(text.c_str(), 2), "A\xC3\xA9") << "a length ends the text";
  EXPECT_EQ(Utf8FromWide(nullptr), "");
}

TEST(Utf8, WhatIsNoCharacterBecomesTheReplacementCharacter) {
  const std::string replacement = "\xEF\xBF\xBD";
  const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  const wchar_t tooLarge[] = {static_cast<wchar_t>(0x110000), 0};
  // Joined from pieces because b is a hex digit and would extend the \xBD escape within one
  // literal.
  EXPECT_EQ(Utf8FromWide(surrogate), "a" + replacement + "b");
  EXPECT_EQ(Utf8FromWide(tooLarge), replacement);
  struct Case {
    const char* utf8;
    std::wstring wide;
  };
  // In the third row only E2 is replaced at first: 28 survives as the parenthesis, then A1 is a
  // stray byte.
  const Case malformed[] = {
      {"a\x80z", L"a\uFFFDz"},             // a stray continuation byte
      {"\xC3", L"\uFFFD"},                 // cut short at the end
      {"\xE2\x28\xA1", L"\uFFFD(\uFFFD"},  // a lead without its continuation
      {"\xFF", L"\uFFFD"},                 // no lead byte at all
  };
  for (const Case& c : malformed) EXPECT_EQ(WideFromUtf8(c.utf8), c.wide) << c.utf8;
}

}  // namespace
}  // namespace pulsewell
