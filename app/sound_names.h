// How the player's sound is named to the desktop's sound server: the program, its icon and
// desktop entry, and the chosen preset as what plays.
//
// Threads: the user-interface thread, once before the worker threads start and after each
// preset choice.
#pragma once

namespace pulsewell {

void NameTheSound();

}  // namespace pulsewell
