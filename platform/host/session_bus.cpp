#include "platform/host/session_bus.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "base/terminal_text.h"

namespace pulsewell::platform {
namespace {

using Work = std::function<void(sd_bus*)>;

enum class Probe { NotTried, Answered, Absent, Silent };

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
  // What ProbeSessionBus found: written on the user-interface thread, read from any.
  std::atomic<Probe> probe{Probe::NotTried};
  // User-interface thread only: the probe's connection, until OpenSessionBus takes it.
  sd_bus* probed = nullptr;
  // Exchanges a close waits for: changed on the bus thread, read by the close after the join.
  std::atomic<int> holds{0};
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
  const uint64_t nowUs = BusClockUs();
  if (deadline <= nowUs) return 0;
  const uint64_t waitMs = (deadline - nowUs + 999) / 1000;
  return waitMs > 60000 ? 60000 : static_cast<int>(waitMs);
}

// Sends what is still queued (the release of a name, say) and finishes the held exchanges
// for at most kBusCloseUs, then closes: a bus daemon that no longer reads its socket never
// holds the caller.
void CloseWithin(sd_bus* bus, const std::atomic<int>& holds) {
  DriveBusUntil(
      bus,
      [&] {
        uint64_t queued = 0;
        return sd_bus_get_n_queued_write(bus, &queued) < 0 || (queued == 0 && holds == 0);
      },
      BusClockUs() + kBusCloseUs);
  sd_bus_close_unref(bus);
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

uint64_t BusClockUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

bool DriveBusUntil(sd_bus* bus, const std::function<bool()>& done, uint64_t deadlineUs) {
  while (!done()) {
    const uint64_t now = BusClockUs();
    if (now >= deadlineUs) return false;
    const int processed = sd_bus_process(bus, nullptr);
    if (processed < 0) return false;
    if (processed == 0 && sd_bus_wait(bus, deadlineUs - now) < 0) return false;
  }
  return true;
}

bool ProbeSessionBus() {
  SessionBus& state = TheBus();
  if (state.probe != Probe::NotTried) return state.probe == Probe::Answered;
  sd_bus* bus = nullptr;
  if (const int error = sd_bus_open_user(&bus); error < 0) {
    state.probe = Probe::Absent;
    HostDebug(std::string("no session bus (") + std::strerror(-error) +
              "): the desktop's media controls and notifications are off");
    return false;
  }
  // Connecting does not wait; the bus is ready once it has answered the greeting.
  const bool ready = DriveBusUntil(
      bus, [bus] { return sd_bus_is_ready(bus) > 0; }, BusClockUs() + uint64_t{kBusProbeMs} * 1000);
  if (!ready) {
    sd_bus_close_unref(bus);
    state.probe = Probe::Silent;
    // SDL's own D-Bus start waits on the bus without a bound: an address its library refuses
    // at once has it go on without the bus. Nothing else of the process has started yet.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    HostDebug("the session bus does not answer (waited " + std::to_string(kBusProbeMs) +
              " ms): the desktop's media controls and notifications are off");
    return false;
  }
  state.probe = Probe::Answered;
  state.probed = bus;
  return true;
}

bool SessionBusAnswered() {
  const Probe probe = TheBus().probe;
  return probe == Probe::NotTried || probe == Probe::Answered;
}

bool HostDebugEnabled() {
  const char* value = std::getenv("PULSEWELL_DEBUG");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

void HostDebug(const std::string& text) {
  if (HostDebugEnabled()) std::fprintf(stderr, "pulsewell: %s\n", TerminalLines(text).c_str());
}

bool OpenSessionBus() {
  SessionBus& state = TheBus();
  if (SessionBusIsOpen()) return true;
  if (!ProbeSessionBus()) return false;
  sd_bus* bus = state.probed;
  state.probed = nullptr;
  // Probed once per process: a later open connects again.
  state.probe = Probe::NotTried;
  const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) {
    sd_bus_close_unref(bus);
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
  state.thread.join();
  CloseWithin(state.bus, state.holds);
  std::lock_guard guard(state.lock);
  close(state.wakeFd);
  state.bus = nullptr;
  state.wakeFd = -1;
  state.queue.clear();
  state.holds = 0;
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

void HoldSessionBusClose() {
  ++TheBus().holds;
}

void LetGoSessionBusClose() {
  --TheBus().holds;
}

}  // namespace pulsewell::platform
