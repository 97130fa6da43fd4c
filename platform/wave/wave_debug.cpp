/*
 * Prints the wave layer's messages as single prefixed lines, reading the environment again for
 * each one, so no setting is cached.
 */
#include "platform/wave/wave_debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pulsewell::platform::wave_detail {

bool WaveDebugEnabled() {
  const char* value = std::getenv("PULSEWELL_DEBUG");
  // Values such as 0 or true leave the messages off.
  return value != nullptr && std::strcmp(value, "1") == 0;
}

void WaveDebug(const char* format, ...) {
  if (!WaveDebugEnabled()) return;
  std::va_list arguments;
  va_start(arguments, format);
  std::fputs("pulsewell wave: ", stderr);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  va_end(arguments);
}

}  // namespace pulsewell::platform::wave_detail
