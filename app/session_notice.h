// "Session complete": a desktop notification naming the preset when a run reaches the end of
// its preset (not when it is stopped or another preset is chosen), shown where the desktop has
// a notification service.
//
// Threads: Install and Remove on the user-interface thread, while the session bus is open; the
// notice itself is posted from the sequencer thread's end of run.
#pragma once

namespace pulsewell {

void InstallSessionNotice();
void RemoveSessionNotice();

}  // namespace pulsewell
