// The user-interface thread's queue: posted messages and input in arrival order, the quit
// flag, and timers; paints come from the window system through its hooks.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/message/message.h"
#include "platform/message/message_queue_hooks.h"
#include "platform/system/system.h"

namespace pulsewell::platform {
namespace {

using Clock = std::chrono::steady_clock;

// The device's shortest timer period.
constexpr UINT kMinimumTimerMs = 10;
// Layer-chosen ids of windowless timers start here, away from small window timer ids.
constexpr UINT_PTR kFirstThreadTimerId = 0x7E00;

// The window and id together identify a timer. A null window marks a windowless one, which does
// its work through callback.
struct Timer {
  HWND window;
  UINT_PTR id;
  std::chrono::milliseconds interval;
  TIMERPROC callback;
  Clock::time_point due;
};

struct Queue {
  std::mutex lock;
  std::condition_variable wakeup;
  // Counts wake-ups, so GetMessage can tell that something changed between its last look at the
  // queue and the moment it blocks.
  uint64_t wakeGeneration = 0;
  std::deque<MSG> posted;
  // Quit is a flag rather than an entry in posted, which lets messages already posted go out
  // before it.
  bool quitPending = false;
  int quitCode = 0;
  const detail::WindowSystemHooks* hooks = nullptr;
  // A default-constructed id means no thread has claimed the queue yet. The first claim stays for
  // good.
  std::thread::id userInterfaceThread;
  // Timers are touched by the user-interface thread only, but kept under the lock too so a
  // stray call from elsewhere cannot race.
  std::vector<Timer> timers;
  UINT_PTR nextThreadTimerId = kFirstThreadTimerId;
};

// Built on first use, which may be during static construction.
Queue& TheQueue() {
  static Queue queue;
  return queue;
}

void ClaimUserInterfaceThread(Queue& queue) {
  std::lock_guard guard(queue.lock);
  if (queue.userInterfaceThread == std::thread::id{}) {
    queue.userInterfaceThread = std::this_thread::get_id();
  }
}

// A null window accepts messages for any window, and a range of 0 to 0 accepts any message number.
// Otherwise both ends of the range are inclusive.
bool Matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax) {
  if (window != nullptr && message.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return message.message >= filterMin && message.message <= filterMax;
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return MSG{window, message, wParam, lParam, GetTickCount(), POINT{0, 0}};
}

// Called with the lock held.
void WakeLocked(Queue& queue) {
  // The loop sleeps either on the condition variable or inside the hooks' event wait, so both are
  // signalled. The generation changes first because the condition variable's waiter tests it.
  ++queue.wakeGeneration;
  queue.wakeup.notify_all();
  if (queue.hooks != nullptr) queue.hooks->wake();
}

// Picks the first due timer in list order, not the one longest overdue. Without remove the timer
// stays due, so the next look finds it again.
bool TakeDueTimer(Queue& queue, MSG* message, HWND window, UINT filterMin, UINT filterMax,
                  bool remove) {
  std::lock_guard guard(queue.lock);
  if (!(filterMin == 0 && filterMax == 0) && (WM_TIMER < filterMin || WM_TIMER > filterMax)) {
    return false;
  }
  const Clock::time_point now = Clock::now();
  for (Timer& timer : queue.timers) {
    if (timer.due > now) continue;
    if (window != nullptr && timer.window != window) continue;
    *message =
        MakeMessage(timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.callback));
    if (remove) {
      // Keep the cadence, but never queue up missed ticks.
      timer.due += timer.interval;
      // With a 10 ms interval and a tick due at 100, taking it at 105 sets the next to 110. Taking
      // it at 135 gives 110, already past, so the next becomes 145 and the missed ticks are
      // dropped.
      if (timer.due <= now) timer.due = now + timer.interval;
    }
    return true;
  }
  return false;
}

// Sources are tried in a fixed order: posted messages and input, then quit, then paints, then
// timers. A steady stream of posts therefore holds back the later ones.
bool TakeNext(Queue& queue, MSG* message, HWND window, UINT filterMin, UINT filterMax,
              bool remove) {
  const detail::WindowSystemHooks* hooks = queue.hooks;  // written on this thread only
  // Runs before the lock is taken, because QueueInputMessage locks the same non-recursive mutex.
  // Input pumped here can be returned by this very call.
  if (hooks != nullptr) hooks->pumpInput();
  {
    std::lock_guard guard(queue.lock);
    auto found = std::find_if(queue.posted.begin(), queue.posted.end(), [&](const MSG& m) {
      return Matches(m, window, filterMin, filterMax);
    });
    if (found != queue.posted.end()) {
      *message = *found;
      if (remove) queue.posted.erase(found);
      return true;
    }
    // Quit ignores the window and range filters. It is reached once no posted message matches
    // them, even if others remain queued.
    if (queue.quitPending) {
      *message = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
      if (remove) queue.quitPending = false;
      return true;
    }
  }
  // The hook knows nothing of the message range, so the range is tested afterwards. A paint
  // outside it is passed over and timers get their turn.
  if (hooks != nullptr && hooks->nextPaint(window, message)) {
    if (filterMin == 0 && filterMax == 0) return true;
    if (WM_PAINT >= filterMin && WM_PAINT <= filterMax) return true;
  }
  return TakeDueTimer(queue, message, window, filterMin, filterMax, remove);
}

// Milliseconds until the next timer is due, −1 when there is none.
int MillisecondsToNextTimer(Queue& queue) {
  std::lock_guard guard(queue.lock);
  if (queue.timers.empty()) return -1;
  Clock::time_point next = queue.timers.front().due;
  for (const Timer& timer : queue.timers) next = std::min(next, timer.due);
  // Rounding up makes 0.4 ms wait 1 ms instead of spinning on zero waits. An overdue timer gives a
  // negative count, which the clamp turns into 0 so that it cannot be read as −1, no timer. The
  // upper bound of one day fits an int.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
  return static_cast<int>(std::clamp<int64_t>(wait, 0, 24 * 3600 * 1000));
}

}  // namespace

bool IsUserInterfaceThread() {
  Queue& queue = TheQueue();
  std::lock_guard guard(queue.lock);
  return queue.userInterfaceThread == std::this_thread::get_id();
}

// Returns the timer's id, or 0 when the window is refused. Setting an existing window and id pair
// again replaces its interval and callback and restarts its period from now.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC callback) {
  Queue& queue = TheQueue();
  ClaimUserInterfaceThread(queue);
  const auto interval = std::chrono::milliseconds(std::max(elapseMs, kMinimumTimerMs));
  std::lock_guard guard(queue.lock);
  if (window != nullptr && queue.hooks != nullptr && !queue.hooks->isWindow(window)) return 0;
  auto existing = std::find_if(queue.timers.begin(), queue.timers.end(),
                               [&](const Timer& t) { return t.window == window && t.id == id; });
  if (existing != queue.timers.end()) {
    existing->interval = interval;
    existing->callback = callback;
    existing->due = Clock::now() + interval;
    return id;
  }
  if (window == nullptr) {
    // A windowless timer that matched no existing one gets a fresh id, whatever the caller passed.
    // The caller must keep the returned id for KillTimer. The search skips ids still in use, which
    // matters once the counter has wrapped.
    auto inUse = [&](UINT_PTR candidate) {
      return std::any_of(queue.timers.begin(), queue.timers.end(),
                         [&](const Timer& t) { return t.window == nullptr && t.id == candidate; });
    };
    do {
      id = queue.nextThreadTimerId++;
      if (queue.nextThreadTimerId == 0) queue.nextThreadTimerId = kFirstThreadTimerId;
    } while (id == 0 || inUse(id));
  }
  queue.timers.push_back(Timer{window, id, interval, callback, Clock::now() + interval});
  WakeLocked(queue);  // a waiting loop must recompute its deadline
  return id;
}

bool KillTimer(HWND window, UINT_PTR id) {
  Queue& queue = TheQueue();
  std::lock_guard guard(queue.lock);
  const auto before = queue.timers.size();
  std::erase_if(queue.timers, [&](const Timer& t) { return t.window == window && t.id == id; });
  // A tick already taken but not yet dispatched is not recalled, as on the device.
  return queue.timers.size() != before;
}

// Returns −1 for a null message, 0 for WM_QUIT and 1 for anything else, blocking until one of them
// applies.
int GetMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
  if (message == nullptr) return -1;
  Queue& queue = TheQueue();
  ClaimUserInterfaceThread(queue);
  for (;;) {
    uint64_t generation;
    {
      std::lock_guard guard(queue.lock);
      // Must be read before TakeNext looks. A post arriving after that look changes the
      // generation, so the wait below ends at once instead of sleeping on a waiting message.
      generation = queue.wakeGeneration;
    }
    if (TakeNext(queue, message, window, filterMin, filterMax, true)) {
      return message->message == WM_QUIT ? 0 : 1;
    }
    const detail::WindowSystemHooks* hooks = queue.hooks;
    // Presenting happens only when nothing is left to handle, just before blocking. The timeout is
    // computed afterwards, so time spent presenting is not added to a timer's delay.
    if (hooks != nullptr) hooks->present();
    const int timeoutMs = MillisecondsToNextTimer(queue);
    if (hooks != nullptr) {
      hooks->waitForEvents(timeoutMs);
      continue;
    }
    std::unique_lock guard(queue.lock);
    // Guards against spurious wake-ups. When the timeout expires instead, the loop goes round and
    // TakeNext finds the due timer.
    auto woken = [&] { return queue.wakeGeneration != generation; };
    if (timeoutMs < 0) {
      queue.wakeup.wait(guard, woken);
    } else {
      queue.wakeup.wait_for(guard, std::chrono::milliseconds(timeoutMs), woken);
    }
  }
}

// Never waits. Unlike GetMessage it returns true for WM_QUIT too, so the caller has to check for
// it.
bool PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  if (message == nullptr) return false;
  Queue& queue = TheQueue();
  ClaimUserInterfaceThread(queue);
  return TakeNext(queue, message, window, filterMin, filterMax, remove);
}

bool TranslateMessage(const MSG* message) {
  if (message == nullptr || message->message != WM_KEYDOWN) return false;
  const UINT key = static_cast<UINT>(message->wParam);
  const bool control = (message->lParam & kKeyControlHeld) != 0;
  const bool shift = (message->lParam & kKeyShiftHeld) != 0;
  WPARAM character = 0;
  if (key >= 'A' && key <= 'Z') {
    // Control wins over shift. For the C key, 67, control gives 67 − 65 + 1 = 3, shift gives 67
    // and neither gives 99, a lower-case c.
    character = control ? key - 'A' + 1 : (shift ? key : key - 'A' + 'a');
  } else if ((key >= '0' && key <= '9') || key == VK_SPACE) {
    character = key;
  } else if (key == VK_RETURN || key == VK_ESCAPE || key == VK_BACK || key == VK_TAB) {
    character = key;
  }
  if (character == 0) return false;
  // The character goes to the back of the queue, behind messages already posted, and carries the
  // key's lParam along with its modifier bits.
  detail::QueueInputMessage(MakeMessage(message->hwnd, WM_CHAR, character, message->lParam));
  return true;
}

LRESULT DispatchMessage(const MSG* message) {
  if (message == nullptr) return 0;
  // A timer with a callback bypasses the window procedure. This must precede the null window test,
  // which would otherwise discard windowless timers.
  if (message->message == WM_TIMER && message->lParam != 0) {
    auto callback = reinterpret_cast<TIMERPROC>(message->lParam);
    callback(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
    return 0;
  }
  if (message->hwnd == nullptr) return 0;
  const detail::WindowSystemHooks* hooks = TheQueue().hooks;
  if (hooks == nullptr) return 0;
  return hooks->callProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Queue& queue = TheQueue();
  std::lock_guard guard(queue.lock);
  // A window's message needs hooks to vouch for the handle, while a null window posts a thread
  // message that works without them. isWindow runs with the lock held, so it must not call back
  // into the queue.
  if (window != nullptr && (queue.hooks == nullptr || !queue.hooks->isWindow(window))) {
    return false;
  }
  queue.posted.push_back(MakeMessage(window, message, wParam, lParam));
  WakeLocked(queue);
  return true;
}

void PostQuitMessage(int exitCode) {
  Queue& queue = TheQueue();
  std::lock_guard guard(queue.lock);
  // Repeated calls before the quit is taken yield a single WM_QUIT with the latest code.
  queue.quitPending = true;
  queue.quitCode = exitCode;
  WakeLocked(queue);
}

// Calls the procedure directly on the caller's thread, ahead of anything queued. The lock is not
// held, so the procedure may post messages or set timers.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const detail::WindowSystemHooks* hooks = TheQueue().hooks;
  if (window == nullptr || hooks == nullptr) return 0;
  return hooks->callProcedure(window, message, wParam, lParam);
}

namespace detail {

void SetWindowSystemHooks(const WindowSystemHooks* hooks) {
  Queue& queue = TheQueue();
  ClaimUserInterfaceThread(queue);
  std::lock_guard guard(queue.lock);
  // Only the pointer is kept, so the hooks must outlive their installation.
  queue.hooks = hooks;
}

void WakeMessageLoop() {
  Queue& queue = TheQueue();
  std::lock_guard guard(queue.lock);
  WakeLocked(queue);
}

void ForgetWindowMessages(HWND window) {
  Queue& queue = TheQueue();
  std::lock_guard guard(queue.lock);
  // Matching is by plain equality, so a null window would drop thread messages and windowless
  // timers. A pending quit is unaffected.
  std::erase_if(queue.posted, [&](const MSG& m) { return m.hwnd == window; });
  std::erase_if(queue.timers, [&](const Timer& t) { return t.window == window; });
}

void QueueInputMessage(const MSG& message) {
  Queue& queue = TheQueue();
  std::lock_guard guard(queue.lock);
  queue.posted.push_back(message);
  WakeLocked(queue);
}

}  // namespace detail
}  // namespace pulsewell::platform
