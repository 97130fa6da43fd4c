// Ten playback slots for the selected preset's sample cues. Each started cue plays on a wave
// output device of its own, in the file's own format; repetitions are counted in the device's
// completion callback, which queues the same header again until the count runs out.
//
// Threads: LoadCues on the main/user-interface thread; StartCue, SetVolume, StopAll on the
// sequencer thread; PauseAll/ResumeAll on the user-interface thread; OnCueDone on the wave
// layer's notification thread; CloseAll at exit. A bank-level lock makes StopAll and a
// completion exclusive; it is never held across a layer call that waits for a completion.
#pragma once

#include <cstdint>

#include "platform/wave/wave.h"
#include "presets/preset.h"

namespace pulsewell {

class CueBank {
 public:
  // Does nothing: zero state is the initial state, and the SequencePlayer may already have
  // loaded cues into the bank.
  CueBank() = default;

  void LoadCues(const Preset& preset);
  platform::MMRESULT StartCue(int index, int32_t loops);
  void SetVolume(uint16_t master);
  void StopAll();
  void PauseAll();
  void ResumeAll();
  void CloseAll();

  static void OnCueDone(platform::HWAVEOUT device, uint32_t message, uintptr_t instance,
                        uintptr_t param1, uintptr_t param2);

  // (slots and private state: see cue_bank.cpp)
};

}  // namespace pulsewell
