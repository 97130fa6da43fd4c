#include "platform/host/x11_wait.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace pulsewell::platform::detail {

namespace {

// Made once and kept for the process, so a wake that races a host's shutdown never writes
// to a closed descriptor.
int WakeFd() {
  static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

// Set by a wake until the loop has drained the descriptor: a burst of wakes writes once.
std::atomic<bool> wakePending{false};
Display* display = nullptr;  // user-interface thread

}  // namespace

bool OpenX11Wait(SDL_Window* window) {
  display = nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (WakeFd() < 0 || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  return true;
}

void CloseX11Wait() {
  display = nullptr;
}

void X11Wait(int timeoutMs) {
  if (display == nullptr) return;
  // Events SDL already queued, or that Xlib read while presenting, would not show on the
  // descriptors. XPending also sends what is still buffered for the server.
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
  if (XPending(display) > 0) return;
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {WakeFd(), POLLIN, 0}};
  if (poll(fds, 2, timeoutMs) <= 0 || (fds[1].revents & POLLIN) == 0) return;
  uint64_t count = 0;
  if (read(WakeFd(), &count, sizeof count) < 0) return;
  // Cleared only after the read: a wake that found the flag still set has already had its
  // work seen by the loop, which looks at its queues once this returns.
  wakePending.store(false, std::memory_order_release);
}

void X11Wake() {
  if (wakePending.exchange(true, std::memory_order_acq_rel)) return;
  const uint64_t one = 1;
  if (write(WakeFd(), &one, sizeof one) < 0) wakePending.store(false, std::memory_order_release);
}

}  // namespace pulsewell::platform::detail
