// The desktop's session bus (D-Bus through sd-bus), served by a thread of its own. An sd-bus
// connection is not thread-safe, so only that thread ever touches it: other threads hand it
// work with SessionBusPost, and services registered by that work (their method handlers and
// property getters) run there too.
//
// Threads: ProbeSessionBus, OpenSessionBus and CloseSessionBus on the user-interface thread;
// SessionBusPost, SessionBusIsOpen and SessionBusAnswered from any thread; the posted work on
// the bus thread.
//
// No session bus (DBUS_SESSION_BUS_ADDRESS unset or unreachable), or one that does not
// answer within kBusProbeMs (its daemon frozen): OpenSessionBus fails and says why in one line
// on standard error when PULSEWELL_DEBUG=1; the player runs without.
//
// Nothing here waits on the bus without a bound: the work on the bus thread makes only
// asynchronous calls, and closing sends what is queued for at most kBusCloseUs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct sd_bus;

namespace pulsewell::platform {

inline constexpr uint32_t kBusProbeMs = 1000;
inline constexpr uint64_t kBusCloseUs = 300000;

// Connects to the session bus and waits at most kBusProbeMs for it to answer; true when it
// did. Once per process, on the user-interface thread before any other thread starts: the host
// calls it before SDL's video, because SDL's own D-Bus start waits on a silent bus without a
// bound. When the bus is there but silent, DBUS_SESSION_BUS_ADDRESS is replaced with an
// address that D-Bus libraries refuse at once, so SDL (and anything else) goes on without it.
bool ProbeSessionBus();
// False once the probe found the bus silent.
bool SessionBusAnswered();

// Takes the probe's connection (probing first when that has not been done) and starts the
// bus thread. True when it runs (also when it already did).
bool OpenSessionBus();
// Runs the work still queued, stops and joins the bus thread, then sends what is left for at
// most kBusCloseUs and closes the connection (which drops every object and name registered on
// it).
void CloseSessionBus();
bool SessionBusIsOpen();

// Queues `work` for the bus thread; it runs with the connection. Dropped (false) while the
// bus is not open.
bool SessionBusPost(std::function<void(sd_bus*)> work);

// Bus thread: an exchange that must not be cut by a close (a question whose answer still has
// a message to send) holds the close; the close then also waits for every hold to be let go,
// within the same kBusCloseUs.
void HoldSessionBusClose();
void LetGoSessionBusClose();

// For a connection of the caller's own: processes and waits on `bus` until `done` holds (set by
// a reply callback, say) or the CLOCK_MONOTONIC time `deadlineUs` (BusClockUs) passes; false
// then, and when the connection fails.
uint64_t BusClockUs();
bool DriveBusUntil(sd_bus* bus, const std::function<bool()>& done, uint64_t deadlineUs);

// For the host's services: whether PULSEWELL_DEBUG=1, and a line "pulsewell: <text>" on
// standard error when it is.
bool HostDebugEnabled();
void HostDebug(const std::string& text);

}  // namespace pulsewell::platform
