/*
 * Both entry points build the same Notify call and send it only after the bus daemon says that the
 * service's name has an owner. One runs on the shared bus thread and drops the service's answer;
 * the other opens a connection of its own, waits for the answer and closes the connection before
 * returning.
 */
#include "platform/host/desktop_notification.h"

#include <systemd/sd-bus.h>

#include <cstring>

#include "platform/host/session_bus.h"

namespace pulsewell::platform {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int32_t kServerDefaultTimeout = -1;

// A failed call leaves hasOwner at 0, so an error counts as no service. NameHasOwner starts
// nothing: a service that is merely installed but not running is reported as absent.
bool ServiceIsThere(sd_bus* bus) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int hasOwner = 0;
  const int r =
      sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", kService);
  if (r >= 0) sd_bus_message_read(reply, "b", &hasOwner);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return hasOwner != 0;
}

sd_bus_message* NotifyCall(sd_bus* bus, const DesktopNotification& n) {
  sd_bus_message* call = nullptr;
  int r = sd_bus_message_new_method_call(bus, &call, kService, kPath, kService, "Notify");
  if (r >= 0) {
    // The uint32_t 0 is the id of a notification to replace, so each call makes a new one. The two
    // zeros after the body are element counts for "as" and "a{sv}": no actions and no hints.
    r = sd_bus_message_append(call, "susssasa{sv}i", n.appName.c_str(), uint32_t{0}, n.icon.c_str(),
                              n.summary.c_str(), n.body.c_str(), 0, 0, kServerDefaultTimeout);
  }
  // The unref frees a half-built message and returns null, which both callers test for.
  if (r < 0) return sd_bus_message_unref(call);
  return call;
}

// Bus thread: asks the service without waiting for its answer.
void SendWithoutWaiting(sd_bus* bus, const DesktopNotification& notification) {
  if (!ServiceIsThere(bus)) {
    HostDebug("no notification service on the session bus: \"" + notification.summary +
              "\" not shown");
    return;
  }
  sd_bus_message* call = NotifyCall(bus, notification);
  if (call == nullptr) return;
  // With neither slot nor callback nothing waits for the reply. The bus keeps its own reference
  // while the message is queued, so ours can be dropped at once.
  sd_bus_call_async(bus, nullptr, call, nullptr, nullptr, 0);
  sd_bus_message_unref(call);
}

}  // namespace

bool PostDesktopNotification(const DesktopNotification& notification) {
  // The lambda captures a copy because it runs on the bus thread, when the caller's object may
  // already be gone.
  return SessionBusPost([notification](sd_bus* bus) { SendWithoutWaiting(bus, notification); });
}

bool NotifyDesktopNow(const DesktopNotification& notification) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return false;
  bool shown = false;
  // sd-bus counts in microseconds: 2000 ms becomes 2000000.
  sd_bus_set_method_call_timeout(bus, uint64_t{kNotifyTimeoutMs} * 1000);
  if (ServiceIsThere(bus)) {
    if (sd_bus_message* call = NotifyCall(bus, notification)) {
      sd_bus_error error = SD_BUS_ERROR_NULL;
      sd_bus_message* reply = nullptr;
      shown = sd_bus_call(bus, call, 0, &error, &reply) >= 0;
      sd_bus_message_unref(reply);
      sd_bus_error_free(&error);
      sd_bus_message_unref(call);
    }
  }
  sd_bus_flush_close_unref(bus);
  return shown;
}

}  // namespace pulsewell::platform
