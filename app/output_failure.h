// What the player does when its sound output cannot start: one line on standard error with
// the reason, and, since a player started from a menu has no terminal, a desktop notification
// or, without a notification service, a message box. The process then ends with code 1, also
// when the player is quit while the box is still shown (at once: quit does not wait for the
// audio thread, which shows it).
//
// Threads: Install on the user-interface thread before the audio thread starts; the report
// runs on the audio thread; OutputFailed from any thread.
#pragma once

namespace pulsewell {

void InstallOutputFailureReport();

// Whether the sound output could not start (its report may still be shown).
bool OutputFailed();

}  // namespace pulsewell
