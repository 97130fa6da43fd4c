// A message box of the desktop for a failure the user must see when the program may have no
// terminal (started from a menu): a small window of its own with an OK button, shown until the
// user closes it.
//
// Threads: any; it returns once the box is closed. Needs a display (false without one).
#pragma once

#include <string>

namespace pulsewell::platform {

bool ShowErrorMessageBox(const std::string& title, const std::string& text);

}  // namespace pulsewell::platform
