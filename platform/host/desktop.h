// The desktop-only services, in one place: what the program asks of the desktop beyond the
// handheld's interfaces. The program includes this header and no other of platform/host, so
// a port to another host replaces this folder and leaves the program's code alone.
//   host.h             the window that shows the emulated screen (HostInit, HostError, ...)
//   single_instance.h  one running player per user; a second start raises the first
//   idle_inhibit.h     the screen saver held off while the player plays
//   session_bus.h      the desktop's session bus, served by a thread of its own
//   media_session.h    the desktop's media controls (MPRIS) on that bus
//   installed_icon.h   where the program's icon file lies once installed
//   desktop_notification.h  notifications through the desktop's notification service
//   message_box.h      a message box for a failure the user must see
#pragma once

#include "platform/host/desktop_notification.h"  // IWYU pragma: export
#include "platform/host/host.h"                  // IWYU pragma: export
#include "platform/host/idle_inhibit.h"          // IWYU pragma: export
#include "platform/host/installed_icon.h"        // IWYU pragma: export
#include "platform/host/media_session.h"         // IWYU pragma: export
#include "platform/host/message_box.h"           // IWYU pragma: export
#include "platform/host/session_bus.h"           // IWYU pragma: export
#include "platform/host/single_instance.h"       // IWYU pragma: export
