/*
 * Reads the target of /proc/self/exe, retrying with a larger buffer until it fits; the result is
 * empty when the link cannot be read.
 */
#include <unistd.h>

#include <climits>
#include <vector>

#include "platform/system/system.h"

namespace pulsewell::platform {

std::string ExecutablePath() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    // readlink cuts a long path silently and adds no terminator, so a full buffer may mean a cut
    // path and is retried.
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace pulsewell::platform
