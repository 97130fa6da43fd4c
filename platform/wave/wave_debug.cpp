#include "platform/wave/wave_debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/terminal_text.h"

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
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // A reason may carry the name of the file a sink writes.
  std::fprintf(stderr, "pulsewell wave: %s\n", TerminalLines(text).c_str());
}

}  // namespace pulsewell::platform::wave_detail
