// The desktop's session bus (D-Bus through sd-bus), served by a thread of its own. An sd-bus
// connection is not thread-safe, so only that thread ever touches it: other threads hand it
// work with SessionBusPost, and services registered by that work (their method handlers and
// property getters) run there too.
//
// Threads: OpenSessionBus and CloseSessionBus on the user-interface thread; SessionBusPost and
// SessionBusIsOpen from any thread; the posted work on the bus thread.
//
// No session bus (DBUS_SESSION_BUS_ADDRESS unset or unreachable): OpenSessionBus fails and
// says why in one line on standard error when PULSEWELL_DEBUG=1; the player runs without.
#pragma once

#include <functional>
#include <string>

struct sd_bus;

namespace pulsewell::platform {

// Connects and starts the bus thread. True when it runs (also when it already did).
bool OpenSessionBus();
// Runs the work still queued, stops and joins the bus thread, then flushes and closes the
// connection (which drops every object and name registered on it).
void CloseSessionBus();
bool SessionBusIsOpen();

// Queues `work` for the bus thread; it runs with the connection. Dropped (false) while the
// bus is not open.
bool SessionBusPost(std::function<void(sd_bus*)> work);

// For the host's services: whether PULSEWELL_DEBUG=1, and a line "pulsewell: <text>" on
// standard error when it is.
bool HostDebugEnabled();
void HostDebug(const std::string& text);

}  // namespace pulsewell::platform
