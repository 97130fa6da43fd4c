// Diagnostics of the wave layer on standard error, printed only when PULSEWELL_DEBUG=1.
#pragma once

namespace pulsewell::platform::wave_detail {

bool WaveDebugEnabled();
void WaveDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pulsewell::platform::wave_detail
