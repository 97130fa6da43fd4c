// One running player per user. The first start takes a per-user lock (flock on a file in
// $XDG_RUNTIME_DIR, or in a private 0700 folder in the temp directory) and listens on a Unix
// socket beside it; a later start finds the lock taken, asks the running one over the socket
// to raise its window, and ends. The kernel drops the lock with its holder, so a stale lock or
// socket left by a crashed run never blocks a start. A child forked without exec does not
// inherit the lock.
//
// Only processes of the same user are heard (the peer's uid is checked), and any request
// other than "raise" is ignored. The holder serves every connection at once, each for at most
// a short while, so silent peers delay no one.
//
// Threads: CreateInstanceLock and CloseInstanceLock on the user-interface thread; the raise
// handler runs on the lock's listener thread and must only post (PostMessage).
#pragma once

namespace pulsewell::platform {

enum InstanceLock : int {
  INSTANCE_FIRST = 0,    // this process holds the lock and serves raise requests
  INSTANCE_RUNNING = 1,  // another live process of this user holds it
};

// Takes the lock named `name` (a plain file name, no separators). When the folder or the lock
// cannot be used at all, the start is not blocked: INSTANCE_FIRST, without a listener.
InstanceLock CreateInstanceLock(const char* name, void (*onRaiseRequest)());

// Asks the instance holding `name` to raise its window. True once it has acknowledged; false
// when it has not within about 2 s (stopped, hung or flooded): this never blocks for longer.
bool ActivateRunningInstance(const char* name);

// Stops the listener (joined before returning), removes the socket and releases the lock.
void CloseInstanceLock();

}  // namespace pulsewell::platform
