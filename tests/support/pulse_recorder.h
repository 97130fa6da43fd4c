// Records a PulseAudio source (normally a null sink's monitor) with parec, as raw s16le
// stereo 44.1 kHz, for the end-to-end tests run under scripts/with-services.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pulsewell::test {

class PulseRecorder {
 public:
  ~PulseRecorder();
  // Starts parec on `source`; false (with *error) when it cannot start.
  bool Start(const std::string& source, std::string* error);
  // Frames recorded so far.
  size_t FramesRecorded();
  // Waits until `frames` frames are recorded; false when parec stops delivering first, or
  // after 30 s (parec's first bytes can take over a second on a loaded machine).
  bool AwaitFrames(size_t frames);
  // A copy of everything recorded so far, interleaved; recording goes on.
  std::vector<int16_t> Snapshot();
  // Stops parec and returns everything recorded, interleaved.
  std::vector<int16_t> Stop();

 private:
  void ReadThreadProc();

  pid_t pid = -1;
  int pipe = -1;
  std::thread reader;
  std::mutex mutex;
  std::condition_variable grown;  // samples grew, or the recording ended
  std::vector<int16_t> samples;   // guarded by mutex
  bool ended = false;             // guarded by mutex
};

// The monitor named by PULSEWELL_PULSE_MONITOR, or "" when the services are not running
// (then *why says to use scripts/with-services).
std::string PulseMonitorFromEnvironment(std::string* why);

}  // namespace pulsewell::test
