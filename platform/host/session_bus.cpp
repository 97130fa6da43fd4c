/*
 * Keeps one sd-bus connection and the thread that serves it. Other threads append work to a locked
 * queue and write to an eventfd; the bus thread swaps the queue out, runs it, lets sd-bus process
 * its messages and sleeps in poll until either descriptor or a deadline wakes it. Closing refuses
 * new work under the same lock and joins the thread before releasing the connection and the
 * descriptor.
 */
#include "platform/host/session_bus.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace pulsewell::platform {
namespace {

using Work = std::function<void(sd_bus*)>;

struct SessionBus {
  std::mutex lock;
  // Guarded by lock.
  std::vector<Work> queue;
  bool open = false;
  bool stopping = false;
  // Set by OpenSessionBus before the thread starts and cleared after it is joined; in between
  // only the bus thread uses the connection.
  sd_bus* bus = nullptr;
  int wakeFd = -1;
  std::thread thread;
};

SessionBus& TheBus() {
  static SessionBus bus;
  return bus;
}

// An eventfd adds up its writes, so one read clears several wakes.
void Wake(SessionBus& state) {
  const uint64_t one = 1;
  (void)!write(state.wakeFd, &one, sizeof one);
}

// Milliseconds until sd-bus's next deadline (an absolute CLOCK_MONOTONIC time), -1 for none.
int PollTimeoutMs(sd_bus* bus) {
  uint64_t deadline = 0;
  if (sd_bus_get_timeout(bus, &deadline) < 0 || deadline == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t nowUs =
      static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
  if (deadline <= nowUs) return 0;
  // Rounded up, 1500 µs to 2 ms, since waking before the deadline would make the loop spin. The
  // cap below merely causes an extra round.
  const uint64_t waitMs = (deadline - nowUs + 999) / 1000;
  return waitMs > 60000 ? 60000 : static_cast<int>(waitMs);
}

void BusThreadProc() {
  SessionBus& state = TheBus();
  bool broken = false;
  for (;;) {
    std::vector<Work> batch;
    bool stop = false;
    {
      // Queue and flag are read under one lock: once `stop` is seen, the batch holds the last
      // accepted work.
      std::lock_guard guard(state.lock);
      batch.swap(state.queue);
      stop = state.stopping;
    }
    // Runs without the lock, so the work may call SessionBusPost itself.
    for (Work& work : batch) work(state.bus);
    // Repeats until sd-bus has nothing left, because messages it has already read from the socket
    // would not wake poll.
    while (!broken) {
      const int processed = sd_bus_process(state.bus, nullptr);
      if (processed == 0) break;
      if (processed < 0) {
        // The bus went away (its daemon ended): the services are gone, the player is not.
        HostDebug(std::string("the session bus connection was lost: ") + std::strerror(-processed));
        broken = true;
      }
    }
    if (stop) return;
    pollfd fds[2] = {{state.wakeFd, POLLIN, 0}, {-1, 0, 0}};
    int timeoutMs = -1;
    if (!broken) {
      fds[1].fd = sd_bus_get_fd(state.bus);
      fds[1].events = static_cast<short>(sd_bus_get_events(state.bus));
      timeoutMs = PollTimeoutMs(state.bus);
    }
    // A lost connection is left out of the wait, as its hung-up socket would end each poll at
    // once; posted work still runs.
    if (poll(fds, broken ? 1 : 2, timeoutMs) < 0 && errno != EINTR) broken = true;
    if ((fds[0].revents & POLLIN) != 0) {
      uint64_t count = 0;
      (void)!read(state.wakeFd, &count, sizeof count);
    }
  }
}

}  // namespace

bool HostDebugEnabled() {
  const char* value = std::getenv("PULSEWELL_DEBUG");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

void HostDebug(const std::string& text) {
  if (HostDebugEnabled()) std::fprintf(stderr, "pulsewell: %s\n", text.c_str());
}

bool OpenSessionBus() {
  SessionBus& state = TheBus();
  if (SessionBusIsOpen()) return true;
  sd_bus* bus = nullptr;
  if (const int error = sd_bus_open_user(&bus); error < 0) {
    HostDebug(std::string("no session bus (") + std::strerror(-error) +
              "): the desktop's media controls and notifications are off");
    return false;
  }
  // Nonblocking, so a wake cannot stall the posting thread while it holds the lock.
  const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) {
    sd_bus_flush_close_unref(bus);
    HostDebug("cannot serve the session bus: no event descriptor");
    return false;
  }
  {
    std::lock_guard guard(state.lock);
    state.bus = bus;
    state.wakeFd = wakeFd;
    state.stopping = false;
    state.open = true;
  }
  state.thread = std::thread(BusThreadProc);
  return true;
}

void CloseSessionBus() {
  SessionBus& state = TheBus();
  {
    std::lock_guard guard(state.lock);
    if (!state.open) return;
    state.open = false;
    state.stopping = true;
    Wake(state);
  }
  // Joined with the lock released, because the bus thread needs it to take its last batch.
  state.thread.join();
  sd_bus_flush_close_unref(state.bus);
  std::lock_guard guard(state.lock);
  close(state.wakeFd);
  state.bus = nullptr;
  state.wakeFd = -1;
  state.queue.clear();
}

bool SessionBusIsOpen() {
  SessionBus& state = TheBus();
  std::lock_guard guard(state.lock);
  return state.open;
}

bool SessionBusPost(Work work) {
  SessionBus& state = TheBus();
  // Woken under the lock, so CloseSessionBus cannot close the descriptor in between.
  std::lock_guard guard(state.lock);
  if (!state.open) return false;
  state.queue.push_back(std::move(work));
  Wake(state);
  return true;
}

}  // namespace pulsewell::platform
