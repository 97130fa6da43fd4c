// The keep-awake side of SystemIdleTimerReset: the screen saver is allowed until a reset
// arrives, held off once the user-interface thread has seen one, and allowed again at removal.
#include "platform/host/idle_inhibit.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/host/host.h"
#include "platform/host/testing/host_driver.h"
#include "platform/system/system.h"

namespace pulsewell::platform {
namespace {

TEST(IdleInhibit, AResetFromAnotherThreadHoldsTheScreenSaverOffUntilRemoved) {
  ASSERT_TRUE(HostInit()) << HostError();
  InstallIdleInhibit();
  EXPECT_FALSE(IdleInhibitActive());
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());

  std::thread keepAwake(SystemIdleTimerReset);
  keepAwake.join();
  // The change is applied by a timer of this thread; allow it a generous while.
  for (int waited = 0; !IdleInhibitActive() && waited < 10000; waited += 50) {
    HostRunUntilIdle();
    Sleep(50);
  }
  EXPECT_TRUE(IdleInhibitActive());
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());

  RemoveIdleInhibit();
  EXPECT_FALSE(IdleInhibitActive());
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
  // Once removed, a reset changes nothing.
  SystemIdleTimerReset();
  EXPECT_FALSE(IdleInhibitActive());
  HostShutdown();
}

// No timer has to come round for it: the reset wakes the loop, and the loop's first look
// applies it.
TEST(IdleInhibit, AResetIsAppliedByTheLoopsNextLook) {
  ASSERT_TRUE(HostInit()) << HostError();
  InstallIdleInhibit();
  std::thread keepAwake(SystemIdleTimerReset);
  keepAwake.join();
  HostRunUntilIdle();
  EXPECT_TRUE(IdleInhibitActive());
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  // Further resets keep it held.
  SystemIdleTimerReset();
  HostRunUntilIdle();
  EXPECT_TRUE(IdleInhibitActive());
  RemoveIdleInhibit();
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
  HostShutdown();
}

}  // namespace
}  // namespace pulsewell::platform
