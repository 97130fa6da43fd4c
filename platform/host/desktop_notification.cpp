#include "platform/host/desktop_notification.h"

#include <systemd/sd-bus.h>

#include <cstring>

#include "platform/host/session_bus.h"

namespace pulsewell::platform {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int32_t kServerDefaultTimeout = -1;

// A call's answer, for a reply callback to fill in.
struct Answer {
  bool done = false;
  bool yes = false;
};

// NameHasOwner's answer; an error or no answer in time is a no.
int OnOwnerAnswer(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto* answer = static_cast<Answer*>(userdata);
  int hasOwner = 0;
  if (sd_bus_message_get_error(reply) == nullptr) sd_bus_message_read(reply, "b", &hasOwner);
  answer->yes = hasOwner != 0;
  answer->done = true;
  return 0;
}

int AskForService(sd_bus* bus, sd_bus_slot** slot, sd_bus_message_handler_t callback,
                  void* userdata) {
  return sd_bus_call_method_async(bus, slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner", callback, userdata, "s",
                                  kService);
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

// Bus thread: once the bus says whether the service runs, sends the notification there,
// waiting for no answer.
int SendIfThere(sd_bus_message* reply, void* userdata, sd_bus_error* error) {
  const auto& notification = *static_cast<const DesktopNotification*>(userdata);
  Answer there;
  OnOwnerAnswer(reply, &there, error);
  if (!there.yes) {
    HostDebug("no notification service on the session bus: \"" + notification.summary +
              "\" not shown");
    return 0;
  }
  sd_bus* bus = sd_bus_message_get_bus(reply);
  if (sd_bus_message* call = NotifyCall(bus, notification)) {
    sd_bus_call_async(bus, nullptr, call, nullptr, nullptr, 0);
    sd_bus_message_unref(call);
  }
  return 0;
}

// Bus thread: the question goes out at once; the bus keeps the notification with the
// question's slot until the answer (or the connection's end) frees it. A quit right after a
// session's end still sends it: the close waits for the answer.
void AskThenSend(sd_bus* bus, const DesktopNotification& notification) {
  sd_bus_slot* slot = nullptr;
  auto* kept = new DesktopNotification(notification);
  if (AskForService(bus, &slot, SendIfThere, kept) < 0) {
    delete kept;
    return;
  }
  HoldSessionBusClose();
  sd_bus_slot_set_destroy_callback(slot, [](void* userdata) {
    delete static_cast<DesktopNotification*>(userdata);
    LetGoSessionBusClose();
  });
  sd_bus_slot_set_floating(slot, 1);
  sd_bus_slot_unref(slot);
}

}  // namespace

bool PostDesktopNotification(const DesktopNotification& notification) {
  return SessionBusPost([notification](sd_bus* bus) { AskThenSend(bus, notification); });
}

bool NotifyDesktopNow(const DesktopNotification& notification) {
  if (!SessionBusAnswered()) return false;
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return false;
  // The question and the notification wait on the bus together for at most kNotifyTimeoutMs.
  const uint64_t deadline = BusClockUs() + uint64_t{kNotifyTimeoutMs} * 1000;
  Answer there;
  Answer shown;
  sd_bus_slot* slot = nullptr;
  if (AskForService(bus, &slot, OnOwnerAnswer, &there) >= 0 &&
      DriveBusUntil(
          bus, [&] { return there.done; }, deadline) &&
      there.yes) {
    slot = sd_bus_slot_unref(slot);
    if (sd_bus_message* call = NotifyCall(bus, notification)) {
      const auto onShown = [](sd_bus_message* reply, void* userdata, sd_bus_error*) {
        auto* answer = static_cast<Answer*>(userdata);
        answer->yes = sd_bus_message_get_error(reply) == nullptr;
        answer->done = true;
        return 0;
      };
      if (sd_bus_call_async(bus, &slot, call, onShown, &shown, 0) >= 0) {
        DriveBusUntil(
            bus, [&] { return shown.done; }, deadline);
      }
      sd_bus_message_unref(call);
    }
  }
  // Unanswered calls end with their slots, before the answers they would fill in go.
  sd_bus_slot_unref(slot);
  sd_bus_close_unref(bus);
  return shown.yes;
}

}  // namespace pulsewell::platform
