// The scale PULSEWELL_SCALE asks for: whole factors, and scales as desktops write them.
#include "platform/host/scale_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace pulsewell::platform {
namespace {

TEST(ScaleChoice, ReadsWholeFactorsAndDesktopScales) {
  struct Case {
    const char* value;
    int scale;  // 0: no scale, the display decides
  };
  const Case cases[] = {
      {"1", 1},     {"3", 3},   {"1.5", 2},  {"1.25", 1}, {"2.75", 3},  {"3x", 3},  {"40", 16},
      {"0", 0},     {"0.4", 0}, {"-2", 0},   {"", 0},     {"abc", 0},   {"nan", 0}, {"inf", 0},
      {"1e400", 0}, {" 2", 2},  {"2 x ", 2}, {"2abc", 0}, {"1.5.1", 0}, {"2xx", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseScale(c.value), c.scale) << '"' << c.value << '"';
  EXPECT_EQ(ParseScale(nullptr), 0);
}

// What is no scale is ignored with a line saying so; a scale too large for the screen is
// reduced to the largest that fits, with a line saying so.
TEST(ScaleChoice, RefusesWhatIsNoScaleAndReducesWhatDoesNotFit) {
  const char* const kIgnored =
      " is no scale (a whole factor such as 2, or a desktop scale such as 1.5); ignored";
  struct Case {
    const char* value;
    int largestFitting;
    int scale;
    std::string note;
  };
  const Case cases[] = {
      {nullptr, 2, 1, ""},
      {"", 2, 1, ""},
      {"2", 2, 2, ""},
      {"1.5", 2, 2, ""},
      {"2", 0, 2, ""},
      {"9", 0, 9, ""},
      {"abc", 2, 1, std::string("PULSEWELL_SCALE=abc") + kIgnored},
      {"nan", 2, 1, std::string("PULSEWELL_SCALE=nan") + kIgnored},
      {"2y", 2, 1, std::string("PULSEWELL_SCALE=2y") + kIgnored},
      {"0", 2, 1, std::string("PULSEWELL_SCALE=0") + kIgnored},
      {"-1", 2, 1, std::string("PULSEWELL_SCALE=-1") + kIgnored},
      {"\x1b[2J", 2, 1, std::string("PULSEWELL_SCALE=\x1b[2J") + kIgnored},
      {"3", 2, 2,
       "PULSEWELL_SCALE=3 makes a window larger than the screen; scale 2 is the largest that "
       "fits"},
  };
  for (const Case& c : cases) {
    std::string note = "left over";
    EXPECT_EQ(ScaleFor(c.value, c.largestFitting, 1, note), c.scale)
        << (c.value ? c.value : "unset");
    EXPECT_EQ(note, c.note);
  }
}

}  // namespace
}  // namespace pulsewell::platform
