/*
 * Answers Notify calls on the session bus and records them for a test. Start connects, registers
 * the method and claims the name before it launches the thread, which from then on drives the
 * connection. OnNotify runs on that thread and appends to a list under the lock, from which tests
 * take copies. Destruction wakes the thread, joins it and only then releases the descriptor and
 * the bus it was using.
 */
#include "tests/support/fake_notification_service.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>

namespace pulsewell::test {
FakeNotificationService::~FakeNotificationService() {
  if (server.joinable()) {
    // An eventfd takes writes of eight bytes; the nonzero count makes it readable and so ends the
    // poll in Serve.
    const uint64_t one = 1;
    (void)!write(stopFd, &one, sizeof one);
    server.join();
  }
  if (stopFd >= 0) close(stopFd);
  sd_bus_flush_close_unref(bus);
}

bool FakeNotificationService::Start(std::string* why) {
  if (const int r = sd_bus_open_user(&bus); r < 0) {
    *why = std::string("no session bus: ") + std::strerror(-r);
    return false;
  }
  // Static because sd-bus refers to the table after Start has returned.
  static const sd_bus_vtable table[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", &FakeNotificationService::OnNotify,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END};
  int r = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications",
                                   "org.freedesktop.Notifications", table, this);
  // Without flags the request fails when the name has an owner, instead of queueing for it.
  if (r >= 0) r = sd_bus_request_name(bus, "org.freedesktop.Notifications", 0);
  if (r < 0) {
    *why = std::string("cannot serve notifications: ") + std::strerror(-r);
    return false;
  }
  stopFd = eventfd(0, EFD_CLOEXEC);
  server = std::thread(&FakeNotificationService::Serve, this);
  return true;
}

std::vector<FakeNotificationService::Shown> FakeNotificationService::ShownSoFar() const {
  std::lock_guard guard(lock);
  return shown;
}

int FakeNotificationService::OnNotify(sd_bus_message* call, void* self, sd_bus_error*) {
  const char *appName = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
  uint32_t replaces = 0;
  // Reads the first five arguments only. The strings belong to the message, so they are copied
  // into the list before the reply.
  if (const int r = sd_bus_message_read(call, "susss", &appName, &replaces, &icon, &summary, &body);
      r < 0)
    return r;
  auto* service = static_cast<FakeNotificationService*>(self);
  uint32_t id = 0;
  {
    std::lock_guard guard(service->lock);
    service->shown.push_back({appName, summary, body});
    // The count after the insertion serves as the id, so ids start at 1. A call that replaces an
    // earlier notification is recorded as a new one.
    id = static_cast<uint32_t>(service->shown.size());
  }
  return sd_bus_reply_method_return(call, "u", id);
}

void FakeNotificationService::Serve() {
  for (;;) {
    // Drains messages sd-bus has already queued, since those would not make the descriptor
    // readable and poll could sleep on them.
    while (sd_bus_process(bus, nullptr) > 0) {
    }
    pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0},
                     {stopFd, POLLIN, 0}};
    poll(fds, 2, -1);
    if ((fds[1].revents & POLLIN) != 0) return;
  }
}

}  // namespace pulsewell::test
