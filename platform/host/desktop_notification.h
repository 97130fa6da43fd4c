// Desktop notifications (org.freedesktop.Notifications on the session bus), sent only when a
// notification service is there: without one nothing is shown and nothing fails.
//
// Threads: PostDesktopNotification from any thread (it hands the call to the bus thread of
// session_bus.h and never waits); NotifyDesktopNow on any thread, for a program that is about
// to end (it uses a connection of its own and waits for the answers, at most kNotifyTimeoutMs
// in all; at once false when the session bus did not answer the host's probe).
#pragma once

#include <cstdint>
#include <string>

namespace pulsewell::platform {

struct DesktopNotification {
  std::string appName;  // "Pulsewell"
  std::string icon;     // an icon name of the desktop's theme, "pulsewell"
  std::string summary;
  std::string body;
};

inline constexpr uint32_t kNotifyTimeoutMs = 1000;

// False when no session bus is open (the notification is dropped).
bool PostDesktopNotification(const DesktopNotification& notification);
// True once a notification service has taken it.
bool NotifyDesktopNow(const DesktopNotification& notification);

}  // namespace pulsewell::platform
