// How the program's sound is named to the desktop's sound server (the pulse sink shows it in
// the desktop's sound settings; the other sinks have no one to tell).
//
// Threads: any thread. The identity is read when the sink connects, so it is set before the
// first waveOutOpen; the title may change at any time and reaches a playing stream at once.
#pragma once

#include <string>

namespace pulsewell::platform {

struct WaveOutputIdentity {
  std::string name;           // the program's name, as the user knows it
  std::string iconName;       // an icon name of the desktop's theme
  std::string applicationId;  // the desktop entry's id (its file name without .desktop)
};

void SetWaveOutputIdentity(const WaveOutputIdentity& identity);

// What plays now (the stream's media name); empty means the program's name.
void SetWaveOutputTitle(const std::string& title);

}  // namespace pulsewell::platform
