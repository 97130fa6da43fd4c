// The message loop's wait on an X11 display: woken by a post from another thread and by input
// alike, with no timer to come round.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/host/host.h"
#include "platform/message/message.h"
#include "platform/system/system.h"

namespace pulsewell::platform {
namespace {

constexpr UINT kProbe = WM_USER + 7;

TEST(X11Wait, APostFromAnotherThreadEndsTheWait) {
  const char* display = SDL_getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') GTEST_SKIP() << "needs an X display";
  ASSERT_TRUE(HostInit()) << HostError();
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, true)) {
  }
  std::atomic<bool> waiting{false};
  std::thread poster([&] {
    while (!waiting) std::this_thread::yield();
    // The loop is in (or about to enter) its wait; every post must end it, however many.
    for (WPARAM i = 1; i <= 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      PostMessage(nullptr, kProbe, i, 0);
    }
  });
  waiting = true;
  for (WPARAM i = 1; i <= 3; ++i) {
    ASSERT_GT(GetMessage(&message, nullptr, kProbe, kProbe), 0);  // no timer runs: only a wake
    EXPECT_EQ(message.wParam, i);
  }
  poster.join();
  HostShutdown();
}

}  // namespace
}  // namespace pulsewell::platform
