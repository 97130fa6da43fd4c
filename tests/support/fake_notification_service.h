// A stand-in for the desktop's notification service: owns org.freedesktop.Notifications on the
// session bus (DBUS_SESSION_BUS_ADDRESS, as scripts/with-services provides) and keeps what it
// was asked to show. Serves the bus on a thread of its own from Start until destruction.
#pragma once

#include <systemd/sd-bus.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pulsewell::test {

class FakeNotificationService {
 public:
  struct Shown {
    std::string appName, summary, body;
  };

  FakeNotificationService() = default;
  FakeNotificationService(const FakeNotificationService&) = delete;
  FakeNotificationService& operator=(const FakeNotificationService&) = delete;
  ~FakeNotificationService();

  // False with *why when there is no session bus or the name is taken.
  bool Start(std::string* why);
  std::vector<Shown> ShownSoFar() const;

 private:
  static int OnNotify(sd_bus_message* call, void* self, sd_bus_error* error);
  void Serve();

  sd_bus* bus = nullptr;
  int stopFd = -1;
  std::thread server;
  mutable std::mutex lock;
  std::vector<Shown> shown;  // guarded by lock
};

}  // namespace pulsewell::test
