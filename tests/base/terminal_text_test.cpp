// Text from files and file names made safe for a terminal: every control character and every
// byte outside well-formed UTF-8 escaped, letters of any script kept.
#include "base/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pulsewell {
namespace {

TEST(TerminalText, EscapesControlsAndMalformedBytesAndKeepsLetters) {
  const struct {
    const char* what;
    // A literal is split where a hex digit follows a hex escape, or \x9b2 would be read as one
    // escape.
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "Focus ramp.toml", "Focus ramp.toml"},
      {"letters beyond ASCII", "Caf\u00e9 \u20ac \U0001F3B5 \u00a0",
       "Caf\u00e9 \u20ac \U0001F3B5 \u00a0"},
      {"title and clear", "z\x1b]0;owned\a\x1b[2J.toml", "z\\u001B]0;owned\\u0007\\u001B[2J.toml"},
      {"line feed and tab", "a\nb\tc", "a\\u000Ab\\u0009c"},
      {"delete", "a\x7f", "a\\u007F"},
      {"C1 CSI",
       "a\xc2\x9b"
       "2J",
       "a\\u009B2J"},
      {"C1 at both ends", "\xc2\x80\xc2\x9f", "\\u0080\\u009F"},
      {"a lone CSI byte",
       "a\x9b"
       "2J",
       "a\\x9B2J"},
      {"an overlong CSI", "\xc1\x9b", "\\xC1\\x9B"},
      {"an overlong ESC in three bytes", "\xe0\x80\x9b", "\\xE0\\x80\\x9B"},
      {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"cut short", "a\xe2\x82", "a\\xE2\\x82"},
  };
  for (const auto& c : cases) {
    const std::string shown = TerminalText(c.text);
    EXPECT_EQ(shown, c.shown) << c.what;
    // This holds because a backslash passes through unescaped.
    EXPECT_EQ(TerminalText(shown), shown) << c.what << ": escaping twice changes nothing";
  }
  EXPECT_EQ(TerminalLines("one\x1b\ntwo\xc2\x9b\n"), "one\\u001B\ntwo\\u009B\n");
}

// U+0080 and U+0085 count as controls, U+00A0 does not.
TEST(TerminalText, FindsControlCharacters) {
  const struct {
    std::string text;
    // Exempts the line feed alone: ESC is still found.
    bool lineFeedAllowed;
    bool found;
  } cases[] = {
      {"Caf\u00e9", false, false}, {"a\nb", true, false},       {"a\nb", false, true},
      {"a\x1b", true, true},       {"a\x7f", true, true},       {"a\xc2\x9b", true, true},
      {"a\xc2\x85", true, true},   {"a\xc2\xa0", false, false}, {"\xc2\x80", false, true},
  };
  for (const auto& c : cases) {
    // Escaped, so a failure message sends no raw controls to the terminal.
    EXPECT_EQ(HasControlCharacter(c.text, c.lineFeedAllowed), c.found) << TerminalText(c.text);
  }
}

}  // namespace
}  // namespace pulsewell
