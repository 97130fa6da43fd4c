// Removes the render's temporary file when a signal ends the process (Ctrl+C, kill, a timer
// or user signal: every one whose default is to terminate, but for the faults a program
// raises on itself), so none leaves a partial file behind. A signal the process was started
// with ignored stays ignored. Main thread only.
#pragma once

#include <string>

namespace pulsewell::render {

// Installs the handlers once; `path` is the file to remove, empty for none.
void RemoveOnInterrupt(const std::string& path);

}  // namespace pulsewell::render
