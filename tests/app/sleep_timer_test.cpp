// The sleep timer's clock on a clock of the test's own: the cycle of choices, the time left,
// the two seconds of its notice, the fade over the last 30 s and the tick count's wrap.
#include "app/sleep_timer.h"

#include <gtest/gtest.h>

namespace pulsewell {
namespace {

TEST(SleepTimer, TCyclesOffThroughTheChoicesAndBack) {
  SleepTimer timer;
  EXPECT_FALSE(timer.Running());
  for (int expected : {15, 30, 45, 60, 90, 0, 15}) {
    EXPECT_EQ(timer.Cycle(1000), expected);
    EXPECT_EQ(timer.Minutes(), expected);
    EXPECT_EQ(timer.Running(), expected != 0);
  }
}

struct Moment {
  uint32_t sinceMs;
  uint32_t remainingMs;
  bool notice;
  float gain;
  bool ended;
};

// 15 minutes chosen at `start`, looked at later; one start just before the tick count wraps.
TEST(SleepTimer, CountsDownShowsItsChoiceAndFadesOverTheLastHalfMinute) {
  const Moment moments[] = {
      {0, 900000, true, 1.0f, false},      {1999, 898001, true, 1.0f, false},
      {2000, 898000, false, 1.0f, false},  {870000, 30000, false, 1.0f, false},
      {885000, 15000, false, 0.5f, false}, {899999, 1, false, 1.0f / 30000.0f, false},
      {900000, 0, false, 0.0f, true},      {1000000, 0, false, 0.0f, true},
  };
  for (uint32_t start : {5000u, 0xFFFFFFFFu - 1000u}) {
    SleepTimer timer;
    timer.Cycle(start);
    for (const Moment& m : moments) {
      const uint32_t now = start + m.sinceMs;
      EXPECT_EQ(timer.RemainingMs(now), m.remainingMs) << m.sinceMs;
      EXPECT_EQ(timer.NoticeShown(now), m.notice) << m.sinceMs;
      EXPECT_FLOAT_EQ(timer.Gain(now), m.gain) << m.sinceMs;
      EXPECT_EQ(timer.Ended(now), m.ended) << m.sinceMs;
    }
    timer.Cancel();
    EXPECT_FALSE(timer.Ended(start + 1000000));
    EXPECT_EQ(timer.Gain(start + 890000), 1.0f);
  }
}

TEST(SleepTimer, OffNeverFadesOrEnds) {
  SleepTimer timer;
  EXPECT_EQ(timer.Gain(123), 1.0f);
  EXPECT_FALSE(timer.NoticeShown(0)) << "nothing chosen yet";
  for (int i = 0; i < 6; ++i) timer.Cycle(100);  // round to off
  EXPECT_TRUE(timer.NoticeShown(100)) << "off is shown too";
  EXPECT_EQ(timer.RemainingMs(100), 0u);
  EXPECT_FALSE(timer.Ended(100 + 3600000));
}

}  // namespace
}  // namespace pulsewell
