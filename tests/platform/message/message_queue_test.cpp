// The queue without any window: order of retrieval, quit, windowless timers, and posting
// from another thread waking a blocked loop.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/message/message.h"

namespace pulsewell::platform {
namespace {

constexpr UINT kProbe = WM_USER + 7;

// The queue outlives a single test, so leftovers of an earlier one are removed first. A null
// window and a 0 to 0 range filter nothing out.
void DrainQueue() {
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(MessageQueue, PostedMessagesComeBackInOrderThenQuitEndsTheLoop) {
  DrainQueue();
  for (WPARAM i = 0; i < 5; ++i) ASSERT_TRUE(PostMessage(nullptr, kProbe, i, 0));
  PostQuitMessage(3);
  // A message posted after the quit still comes first: quit waits for an empty queue.
  ASSERT_TRUE(PostMessage(nullptr, kProbe, 5, 0));
  // GetMessage returns 0 for the quit message, which ends the loop before it is recorded in
  // `seen`; its wParam carries the code given to PostQuitMessage.
  std::vector<WPARAM> seen;
  MSG message;
  int result;
  while ((result = GetMessage(&message, nullptr, 0, 0)) > 0) seen.push_back(message.wParam);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
  EXPECT_EQ(seen, (std::vector<WPARAM>{0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) << "quit is returned once";
}

TEST(MessageQueue, PeekWithoutRemovingLeavesTheMessageAndFiltersByRange) {
  DrainQueue();
  PostMessage(nullptr, kProbe, 1, 0);
  PostMessage(nullptr, kProbe + 1, 2, 0);
  MSG message;
  // The range skips the older kProbe message. As nothing is removed, value 2 must turn up again
  // below, after value 1.
  ASSERT_TRUE(PeekMessage(&message, nullptr, kProbe + 1, kProbe + 1, PM_NOREMOVE));
  EXPECT_EQ(message.wParam, 2u);
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.wParam, 1u);
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.wParam, 2u);
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
}

std::atomic<int> gTicks{0};
// Needs no atomic: the callback runs from DispatchMessage on the thread that sets this.
UINT_PTR gTickId = 0;
void CountTick(HWND window, UINT message, UINT_PTR id, uint32_t) {
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(message, WM_TIMER);
  EXPECT_EQ(id, gTickId);
  // The third tick posts the quit that ends the test's loop, so exactly three ticks are counted.
  if (++gTicks == 3) PostQuitMessage(0);
}

TEST(MessageQueue, WindowlessTimerCallsItsCallbackFromDispatchUntilKilled) {
  DrainQueue();
  gTicks = 0;
  gTickId = SetTimer(nullptr, 0, 10, CountTick);
  ASSERT_NE(gTickId, 0u);
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0) > 0) {
    EXPECT_EQ(message.message, WM_TIMER);
    DispatchMessage(&message);
  }
  EXPECT_EQ(gTicks.load(), 3);
  EXPECT_TRUE(KillTimer(nullptr, gTickId));
  // The first kill removed the timer, so its id is no longer known.
  EXPECT_FALSE(KillTimer(nullptr, gTickId));
}

TEST(MessageQueue, TicksDoNotPileUpWhileTheLoopIsBusy) {
  DrainQueue();
  gTicks = 0;
  gTickId = SetTimer(nullptr, 0, 10, CountTick);
  // Busy for many periods: on return at most one tick is waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  // The messages are removed but not dispatched, so CountTick does not run. About eight periods of
  // 10 ms passed in the 80 ms sleep, yet one tick is expected.
  int pending = 0;
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_TIMER) ++pending;
  }
  EXPECT_EQ(pending, 1);
  KillTimer(nullptr, gTickId);
}

// An id of 0 asks for a new timer, while a living id replaces that timer's settings. The second
// timer is made while the first lives, so the two ids must differ.
TEST(MessageQueue, ResettingAWindowlessTimerKeepsItsId) {
  const UINT_PTR id = SetTimer(nullptr, 0, 1000, CountTick);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(SetTimer(nullptr, id, 500, CountTick), id);
  const UINT_PTR other = SetTimer(nullptr, 0, 1000, CountTick);
  EXPECT_NE(other, id);
  EXPECT_TRUE(KillTimer(nullptr, id));
  EXPECT_TRUE(KillTimer(nullptr, other));
}

TEST(MessageQueue, PostFromAnotherThreadWakesABlockedGetMessage) {
  DrainQueue();
  EXPECT_TRUE(IsUserInterfaceThread());
  std::atomic<bool> started{false};
  std::thread poster([&] {
    EXPECT_FALSE(IsUserInterfaceThread());
    while (!started) std::this_thread::yield();
    // Gives the main thread time to block in GetMessage, so that the post has to wake it and is
    // not simply found waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostMessage(nullptr, kProbe, 42, 0);
    PostQuitMessage(0);
  });
  started = true;
  MSG message;
  ASSERT_GT(GetMessage(&message, nullptr, 0, 0), 0);  // blocks until the post: no timer runs
  EXPECT_EQ(message.wParam, 42u);
  // The quit was posted by the other thread, yet it reaches this thread's loop.
  EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), 0);
  poster.join();
}

TEST(MessageQueue, PostToAWindowThatDoesNotExistFails) {
  // The handle belongs to no window, so the post must be refused, unlike one to a null window,
  // which is queued for the thread.
  EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x1234), kProbe, 0, 0));
}

}  // namespace
}  // namespace pulsewell::platform
