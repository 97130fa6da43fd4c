// Plays the selected preset's timeline in 500 ms steps: the play state, the step clock, the
// ramps through the segments, the cue starts, the elapsed time and the user volume.
//
// Threads: the constructor runs on the thread that becomes the user-interface thread and
// creates the step timer there; the commands (Play, Pause, Stop, SelectPreset, volume) and
// OnStepTimer run on the user-interface thread; Run is the sequencer thread's body; the
// queries may be called from any thread (every shared field is atomic or published whole).
#pragma once

#include <cstdint>

#include "audio/cue_bank.h"
#include "audio/tone_generator.h"
#include "presets/preset.h"

namespace pulsewell {

enum PlayState : int32_t { Playing = 0, Paused = 1, Stopped = 2 };

class SequencePlayer {
 public:
  // Builds the nine presets against `presetDirectory` (normally ExecutableDirectory()),
  // selects preset 0, has `cues` load its cues, creates the step semaphore (0, max 1) and the
  // 500 ms step timer.
  SequencePlayer(ToneGenerator& generator, CueBank& cues, const std::string& presetDirectory);
  ~SequencePlayer();  // destroys the presets

  void OnStepTimer();
  void Play();
  void Pause();
  void Stop();
  void SelectPreset(int32_t index);
  void SetVolume(int32_t percent);
  void VolumeUp(int32_t step);
  void VolumeDown(int32_t step);

  uint32_t ElapsedMinutes() const;
  uint32_t ElapsedSeconds() const;
  const wchar_t* Description() const;
  PlayState State() const;
  int32_t VolumePercent() const;
  int32_t SelectedIndex() const;

  // The sequencer thread's loop; returns once quit has been requested.
  void Run();

  // The timeline logic, shared by Run and the offline renderer. BeginRun loads segment 0 of
  // the selected preset; Step is one step of a run at step time t (ms since the run began):
  // segment check, master volume to the generator then the cue bank, parameter push, cue
  // starts, ramp advance.
  void BeginRun();
  void Step(int32_t t);

  // Called at the end of every run (from the sequencer thread); the main window installs
  // ResetPlayButton here. Until then the call does nothing.
  static void SetResetPlayButtonHook(void (*hook)());

  // (fields, LoadSegment, TriggerCues and the step function: see sequence_player.cpp)
};

// Thread body for the sequencer thread; `argument` is the SequencePlayer.
uint32_t SequencerThreadProc(void* argument);

}  // namespace pulsewell
