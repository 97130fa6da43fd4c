// The player built with the address sanitizer quits with 0 after having opened the sound
// server: what the system libraries keep for the life of the process (libpulse's state among
// them) is suppressed, so LeakSanitizer's exit code reports only our own leaks. Needs the
// services of scripts/with-services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/player_process.h"
#include "tests/support/pulse_recorder.h"
#include "tests/support/temporary_directory.h"

namespace pulsewell::e2e {
namespace {

TEST(SanitizedQuit, ThePlayerQuitsWithZeroAfterPlayingOnTheSoundServer) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "meaningful in the address-sanitizer build only";
#endif
  std::string why;
  if (test::PulseMonitorFromEnvironment(&why).empty() || !std::getenv("DISPLAY")) {
    FAIL() << "needs a display and a sound server: " << why << " (run under scripts/with-services)";
  }
  test::TemporaryDirectory runtime{"pulsewell-quit"};
  PlayerProcess player(runtime.Path().string());
  ASSERT_TRUE(player.Start());
  ASSERT_TRUE(player.WaitForWindow(60000)) << player.StandardError();
  player.Tap(91, 256);  // play: the sound output is in use
  player.Key("ctrl+q");
  int exitCode = -1;
  ASSERT_TRUE(player.WaitForExit(60000, &exitCode)) << "the player did not quit";
  EXPECT_EQ(exitCode, 0) << player.StandardError();
}

}  // namespace
}  // namespace pulsewell::e2e
