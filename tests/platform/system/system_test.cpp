/*
 * Checks the layer's threads, semaphores, condition waits, sleeps, idle timer hook and process
 * exit, with real threads and, where the process has to end, a child process. The SystemTest cases
 * share one process-wide quit flag: RequestQuit ends blocked waits and stands until ClearQuit,
 * which the fixture calls after each of its tests. Cases that block a thread therefore end it by a
 * release, a notification or a quit before they join it, and close a semaphore only after the
 * join.
 */
#include "platform/system/system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "platform/system/condition.h"
#include "tests/support/wait_until.h"

namespace pulsewell::platform {
namespace {

// Leaves the process-wide quit flag cleared for the next test.
class SystemTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT leaves the body early, so a quit left standing cannot make the next
  // test's waits return at once.
  void TearDown() override { ClearQuit(); }
};

// `argument` must point to a std::atomic<int>; it is atomic because the new thread adds to it.
uint32_t CountCallsProc(void* argument) {
  static_cast<std::atomic<int>*>(argument)->fetch_add(1);
  return 0;
}

TEST_F(SystemTest, ThreadsRunTheirBodyAndGetDistinctIds) {
  std::atomic<int> calls{0};
  std::set<uint32_t> ids;
  for (int i = 0; i < 3; ++i) {
    // Starts at 0 so that an id CreateThread never wrote shows up in the count(0) check below.
    uint32_t id = 0;
    HANDLE_THREAD thread = CreateThread(CountCallsProc, &calls, &id);
    ASSERT_NE(thread, nullptr);
    ids.insert(id);
    // Each thread ends before the next is created, so the ids have to differ even between threads
    // that never run together.
    JoinThread(thread);
  }
  EXPECT_EQ(calls.load(), 3);
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids.count(0), 0u);
}

// Nothing releases the semaphore it is given, so the thread lives until a quit ends its wait.
uint32_t WaitForQuitProc(void* argument) {
  WaitForSingleObject(static_cast<Semaphore*>(argument), INFINITE);
  return 0;
}

TEST_F(SystemTest, PriorityLevelsAreRecordedWhateverTheHostGrants) {
  Semaphore* never = CreateSemaphore(0, 1);
  HANDLE_THREAD thread = CreateThread(WaitForQuitProc, never, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
  // Relies on the levels being consecutive integers, with THREAD_PRIORITY_TIME_CRITICAL the lowest
  // number and THREAD_PRIORITY_IDLE the highest.
  for (int level = THREAD_PRIORITY_TIME_CRITICAL; level <= THREAD_PRIORITY_IDLE; ++level) {
    EXPECT_TRUE(SetThreadPriority(thread, level)) << "level " << level;
    EXPECT_EQ(GetThreadPriority(thread), level);
  }
  EXPECT_FALSE(SetThreadPriority(thread, -1));
  EXPECT_FALSE(SetThreadPriority(thread, 8));
  EXPECT_FALSE(SetThreadPriority(nullptr, THREAD_PRIORITY_NORMAL));
  // The refused calls leave the level from the loop's last pass in place.
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_IDLE);
  // Must come before the join, which would otherwise wait forever for the blocked thread; the
  // semaphore is closed last because that thread is waiting on it.
  RequestQuit();
  JoinThread(thread);
  CloseSemaphore(never);
}

TEST_F(SystemTest, ReleaseBeyondTheMaximumIsLost) {
  Semaphore* step = CreateSemaphore(0, 1);
  EXPECT_TRUE(ReleaseSemaphore(step, 1));
  EXPECT_FALSE(ReleaseSemaphore(step, 1));
  EXPECT_EQ(SemaphoreCount(step), 1);
  // A timeout of 0 only polls: the first wait takes the single count, the second finds none left.
  EXPECT_EQ(WaitForSingleObject(step, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(step, 0), WAIT_TIMEOUT);
  CloseSemaphore(step);

  Semaphore* wide = CreateSemaphore(1, 3);
  // From 1 with a maximum of 3, only two of the five fit. The call still succeeds because the
  // count rose, unlike a release on a full semaphore.
  EXPECT_TRUE(ReleaseSemaphore(wide, 5));  // clamped to the maximum
  EXPECT_EQ(SemaphoreCount(wide), 3);
  CloseSemaphore(wide);
}

TEST_F(SystemTest, BadSemaphoreArgumentsAreRefused) {
  // Refused in turn: a maximum of zero, a start above the maximum (2 of 1) and a negative start.
  EXPECT_EQ(CreateSemaphore(0, 0), nullptr);
  EXPECT_EQ(CreateSemaphore(2, 1), nullptr);
  EXPECT_EQ(CreateSemaphore(-1, 1), nullptr);
  Semaphore* semaphore = CreateSemaphore(0, 2);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 0));
  EXPECT_FALSE(ReleaseSemaphore(semaphore, -1));
  EXPECT_EQ(SemaphoreCount(semaphore), 0);
  CloseSemaphore(semaphore);
}

TEST_F(SystemTest, AWaitEndsWhenAnotherThreadReleases) {
  Semaphore* step = CreateSemaphore(0, 1);
  // Preset to a value other than the expected one, so a result that was never stored fails the
  // test.
  std::atomic<uint32_t> result{WAIT_TIMEOUT};
  std::thread waiter([&] { result = WaitForSingleObject(step, INFINITE); });
  // May run before the waiter has begun to wait; the count of 1 is then kept for it, so either
  // order ends with a count of 0.
  ReleaseSemaphore(step, 1);
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  EXPECT_EQ(SemaphoreCount(step), 0);
  CloseSemaphore(step);
}

// Without the quit wake-up these would block for an hour and the test would time out.
TEST_F(SystemTest, QuitEndsEverySleepAndWaitUntilCleared) {
  Semaphore* step = CreateSemaphore(0, 1);
  std::atomic<uint32_t> waitResult{WAIT_OBJECT_0};
  std::thread sleeper([] { Sleep(3600 * 1000); });
  std::thread waiter([&] { waitResult = WaitForSingleObject(step, INFINITE); });
  std::thread timedWaiter([&] { WaitForSingleObject(step, 3600 * 1000); });
  EXPECT_FALSE(QuitRequested());
  // A thread that has not reached its wait yet is covered too, since the quit stands and the late
  // wait returns at once.
  RequestQuit();
  sleeper.join();
  waiter.join();
  timedWaiter.join();
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(waitResult.load(), WAIT_ABANDONED);
  Sleep(3600 * 1000);  // returns at once while quit stands
  // With both a count and a quit present the quit wins, and the abandoned wait takes nothing:
  // after ClearQuit the count is still there for exactly one wait.
  ReleaseSemaphore(step, 1);
  EXPECT_EQ(WaitForSingleObject(step, INFINITE), WAIT_ABANDONED);

  ClearQuit();
  EXPECT_FALSE(QuitRequested());
  EXPECT_EQ(WaitForSingleObject(step, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(step, 0), WAIT_TIMEOUT);
  CloseSemaphore(step);
}

// A wait whose state never comes: only the quit ends it, and says the state is not there.
TEST_F(SystemTest, QuitEndsAConditionWaitThatNothingElseWouldEnd) {
  std::mutex mutex;
  Condition changed(mutex);
  bool ready = false;  // guarded by mutex
  // -1 means no result yet, 0 that Wait returned false, 1 that it returned true.
  std::atomic<int> results{-1};
  std::thread waiter([&] {
    std::unique_lock lock(mutex);
    results = changed.Wait(lock, [&] { return ready; }) ? 1 : 0;
  });
  RequestQuit();
  waiter.join();
  EXPECT_EQ(results.load(), 0);
  std::unique_lock lock(mutex);
  EXPECT_FALSE(changed.Wait(lock, [&] { return ready; })) << "returns at once while quit stands";
}

TEST_F(SystemTest, AConditionWaitEndsWhenItsStateArrives) {
  std::mutex mutex;
  Condition changed(mutex);
  bool ready = false;  // guarded by mutex
  std::atomic<int> results{-1};
  std::thread waiter([&] {
    std::unique_lock lock(mutex);
    results = changed.Wait(lock, [&] { return ready; }) ? 1 : 0;
  });
  {
    // Setting the state under the mutex keeps it from changing between the waiter's check and its
    // sleep, where the notification would be missed. A waiter that starts late sees it already
    // true.
    std::lock_guard lock(mutex);
    ready = true;
  }
  changed.NotifyAll();
  waiter.join();
  EXPECT_EQ(results.load(), 1);
  EXPECT_FALSE(QuitRequested());
}

// The handler takes no argument, so its count has to be a global.
std::atomic<int> gIdleResets{0};
void CountIdleReset() {
  gIdleResets.fetch_add(1);
}

TEST_F(SystemTest, IdleTimerResetCallsTheInstalledHandler) {
  SystemIdleTimerReset();  // no handler: nothing happens
  SetIdleTimerResetHandler(CountIdleReset);
  SystemIdleTimerReset();
  SystemIdleTimerReset();
  SetIdleTimerResetHandler(nullptr);
  SystemIdleTimerReset();
  // Of the four resets, only the two made while the handler was installed count.
  EXPECT_EQ(gIdleResets.load(), 2);
}

TEST(SystemDeathTest, ExitProcessFlushesBufferedOutputAndUsesTheCode) {
  // The block runs in a child process. The 14 characters stay in the 256-byte buffer, so they
  // reach the parent only if ExitProcess flushes stdio.
  EXPECT_EXIT(
      {
        static char buffer[256];
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        std::fputs("still buffered", stderr);
        ExitProcess(3);
      },
      ::testing::ExitedWithCode(3), "still buffered");
}

// Whether thread `tid` of this process is asleep (state S in /proc).
bool Asleep(pid_t tid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return false;
  char state = 0;
  // Skips the thread id and the name in parentheses; starred fields are not counted, so 1 means
  // the state letter was read.
  const bool read = std::fscanf(file, "%*d (%*[^)]) %c", &state) == 1;
  std::fclose(file);
  return read && state == 'S';
}

// A library may end the process with exit() while threads still sleep or wait in the layer
// (Xlib does on a lost display); the exit must not wait for them.
TEST(System, ExitEndsTheProcessWhileThreadsSleepAndWait) {
  // Forked so that exit() ends the child and not the test runner.
  const pid_t child = fork();
  if (child == 0) {
    static std::mutex mutex;
    // Allocated and never deleted, so exit() does not destroy it under the thread still waiting on
    // it.
    static Condition* condition = new Condition(mutex);
    std::atomic<pid_t> sleeper{0};
    std::atomic<pid_t> waiter{0};
    std::thread([&sleeper] {
      sleeper = gettid();
      Sleep(3'600'000);
    }).detach();
    std::thread([&waiter] {
      std::unique_lock lock(mutex);
      waiter = gettid();
      condition->Wait(lock, [] { return false; });
    }).detach();
    // Exiting before both threads are really asleep would not test the case.
    test::WaitUntil(
        [&] { return sleeper != 0 && waiter != 0 && Asleep(sleeper) && Asleep(waiter); });
    std::exit(4);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  // Polls with WNOHANG so that a hanging exit becomes a failure; the child is then killed and
  // reaped.
  const bool ended = test::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_TRUE(ended) << "exit() waited for the sleeping threads";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4);
}

TEST(System, ExecutablePathNamesThisTest) {
  EXPECT_THAT(ExecutablePath(), ::testing::EndsWith("/system_test"));
}

}  // namespace
}  // namespace pulsewell::platform
