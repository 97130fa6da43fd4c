// Choosing, starting and stopping the mixer's output (a real-time sink or the manual mixer).
#pragma once

namespace pulsewell::platform::wave_detail {

// Starts the output chosen by UseManualMixer() or PULSEWELL_AUDIO if none runs yet. Returns
// false when the sink cannot start (the reason goes to LastWaveOutputError()).
bool EnsureOutput();

}  // namespace pulsewell::platform::wave_detail
