// The scale PULSEWELL_SCALE asks for: whole factors, and scales as desktops write them.
#include "platform/host/scale_choice.h"

#include <gtest/gtest.h>

namespace pulsewell::platform {
namespace {

TEST(ScaleChoice, ReadsWholeFactorsAndDesktopScales) {
  struct Case {
    const char* value;
    int scale;  // 0: no scale, the display decides
  };
  const Case cases[] = {
      {"1", 1},   {"3", 3},   {"1.5", 2},   {"1.25", 1}, {"2.75", 3}, {"3x", 3},
      {"40", 16}, {"0", 0},   {"0.4", 0},   {"-2", 0},   {"", 0},     {"abc", 0},
      {"nan", 0}, {"inf", 0}, {"1e400", 0}, {" 2", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseScale(c.value), c.scale) << '"' << c.value << '"';
  EXPECT_EQ(ParseScale(nullptr), 0);
}

}  // namespace
}  // namespace pulsewell::platform
