// Threads over std::thread, with the device's priority levels mapped onto POSIX scheduling:
// levels 0 and 1 ask for real-time round-robin and stay in the normal class when the host
// refuses (the usual case without CAP_SYS_NICE); every other level is the normal class.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/system/system.h"

namespace pulsewell::platform {

struct Thread {
  std::thread thread;
  std::atomic<int> level{THREAD_PRIORITY_NORMAL};
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;  // guarded by mutex: the body has returned
};

namespace {

std::atomic<uint32_t> gNextThreadId{1};

// Real-time priority for a level, or 0 for the normal class.
int RealTimePriorityFor(int level) {
  const int top = sched_get_priority_max(SCHED_RR);
  const int bottom = sched_get_priority_min(SCHED_RR);
  if (level == THREAD_PRIORITY_TIME_CRITICAL) return top;
  if (level == THREAD_PRIORITY_HIGHEST) return top - 1 > bottom ? top - 1 : bottom;
  return 0;
}

void ApplySchedule(pthread_t thread, int level) {
  sched_param param{};
  param.sched_priority = RealTimePriorityFor(level);
  if (param.sched_priority > 0 && pthread_setschedparam(thread, SCHED_RR, &param) == 0) return;
  param.sched_priority = 0;
  pthread_setschedparam(thread, SCHED_OTHER, &param);  // refused only if already normal
}

}  // namespace

HANDLE_THREAD CreateThread(ThreadProc proc, void* argument, uint32_t* threadId) {
  if (proc == nullptr) return nullptr;
  Thread* handle = new (std::nothrow) Thread;
  if (handle == nullptr) return nullptr;
  try {
    handle->thread = std::thread([handle, proc, argument] {
      proc(argument);
      std::lock_guard lock(handle->mutex);
      handle->finished = true;
      handle->ended.notify_all();
    });
  } catch (const std::system_error&) {
    delete handle;
    return nullptr;
  }
  if (threadId != nullptr) *threadId = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
  return handle;
}

bool SetThreadPriority(HANDLE_THREAD thread, int level) {
  if (thread == nullptr || level < THREAD_PRIORITY_TIME_CRITICAL || level > THREAD_PRIORITY_IDLE)
    return false;
  thread->level.store(level, std::memory_order_relaxed);
  ApplySchedule(thread->thread.native_handle(), level);
  return true;
}

int GetThreadPriority(HANDLE_THREAD thread) {
  if (thread == nullptr) return THREAD_PRIORITY_NORMAL;
  return thread->level.load(std::memory_order_relaxed);
}

void JoinThread(HANDLE_THREAD thread) {
  if (thread == nullptr) return;
  if (thread->thread.get_id() == std::this_thread::get_id()) {
    thread->thread.detach();  // a thread cannot wait for itself; it ends on its own
  } else if (thread->thread.joinable()) {
    thread->thread.join();
  }
  delete thread;
}

bool JoinThreadWithin(HANDLE_THREAD thread, uint32_t timeoutMs) {
  if (thread == nullptr) return true;
  if (thread->thread.get_id() != std::this_thread::get_id()) {
    std::unique_lock lock(thread->mutex);
    if (!thread->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [thread] { return thread->finished; })) {
      return false;  // the thread still uses its handle, which therefore stays
    }
  }
  JoinThread(thread);
  return true;
}

}  // namespace pulsewell::platform
