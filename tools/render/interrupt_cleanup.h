// Removes the render's temporary file when the process is interrupted (SIGINT, SIGTERM,
// SIGHUP), so Ctrl+C leaves no partial file behind either. Main thread only.
#pragma once

#include <string>

namespace pulsewell::render {

// Installs the handlers once; `path` is the file to remove, empty for none.
void RemoveOnInterrupt(const std::string& path);

}  // namespace pulsewell::render
