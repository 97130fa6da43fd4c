// The unit tests run as the README shows them, with or without a display: they draw on SDL's
// offscreen driver, and only the e2e group needs scripts/with-services.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/host/host.h"

namespace pulsewell::platform {
namespace {

TEST(NoDisplay, TheHostComesUpOffscreenWithoutOne) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ASSERT_TRUE(HostInit()) << HostError();
  HostShutdown();
}

}  // namespace
}  // namespace pulsewell::platform
