// Plays the selected preset's timeline in 500 ms steps: the play state, the step clock, the
// ramps through the segments, the cue starts, the elapsed time and the user volume.
//
// Threads: the constructor runs on the thread that becomes the user-interface thread and
// creates the step timer there; the commands (Play, Pause, Stop, SelectPreset, volume) and
// OnStepTimer run on the user-interface thread; Run is the sequencer thread's body; the
// queries may be called from any thread (every shared field is atomic or published whole).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "audio/cue_bank.h"
#include "audio/tone_generator.h"
#include "platform/message/message.h"
#include "platform/system/condition.h"
#include "platform/system/system.h"
#include "player/timeline_stepper.h"
#include "presets/preset.h"

namespace pulsewell {

enum PlayState : int32_t { Playing = 0, Paused = 1, Stopped = 2 };

class SequencePlayer {
 public:
  // Builds the nine presets against `presetDirectory` (normally ExecutableDirectory()) and
  // the user presets of `shelf` (which must outlive the player) into slots 9 on, selects
  // preset 0, has `cues` load its cues, creates the step semaphore (0, max 1) and the 500 ms
  // step timer.
  SequencePlayer(ToneGenerator& generator, CueBank& cues, const std::string& presetDirectory,
                 const PresetShelf* shelf = nullptr);
  // Destroys the presets, the step timer and the semaphores; the sequencer thread must have
  // been joined.
  ~SequencePlayer();
  SequencePlayer(const SequencePlayer&) = delete;
  SequencePlayer& operator=(const SequencePlayer&) = delete;

  // The commands return once a sequencer running a run has acted on them: Pause when the
  // run is held, Play when a held run has taken its next step or a new run its first (only then
  // does the generator start, so the run's sound begins with its own tones), Stop and SelectPreset
  // when the end-of-run reset (cues stopped) is done; SelectPreset loads the new cues only after
  // it. Without a run in progress none of them waits. The volume commands hand the new master
  // volume to the generator and the cue bank at once, and every step pushes it again.
  void OnStepTimer();
  void Play();
  void Pause();
  void Stop();
  void SelectPreset(int32_t index);
  void SetVolume(int32_t percent);
  void VolumeUp(int32_t step);
  void VolumeDown(int32_t step);

  uint32_t ElapsedMs() const;
  uint32_t ElapsedMinutes() const;
  uint32_t ElapsedSeconds() const;
  const wchar_t* Description() const;
  PlayState State() const;
  int32_t VolumePercent() const;
  int32_t SelectedIndex() const;
  // What the latest cue load left out, as one line for the user ("" when every cue loaded).
  // User-interface thread.
  const std::string& CueWarning() const { return cueWarning; }

  // The sequencer thread's loop; returns once quit has been requested, leaving a run in
  // progress as it is (the exit teardown closes the devices).
  void Run();

  // One run's steps, as Run takes them. BeginRun starts the selected preset's timeline; Step,
  // after BeginRun, pushes the values of the step at step time t (ms since the run began, a
  // multiple of 500) from the run's TimelineStepper. Neither waits; Run waits between steps.
  void BeginRun();
  void Step(int32_t t);

  // Called at the end of every run (from the sequencer thread, while commands wait); the main
  // window installs ResetPlayButton here. The hook must only post to the user-interface
  // thread, never wait for it. Until one is installed the call does nothing.
  static void SetResetPlayButtonHook(void (*hook)());
  // Called on the sequencer thread after the end-of-run reset of a run that reached its
  // preset's duration (not one ended by Stop or a preset change), with that preset's index.
  // The same rule as above: the hook only posts.
  static void SetRunCompletedHook(void (*hook)(int32_t presetIndex));

  static constexpr int32_t kStepMs = kTimelineStepMs;

 private:
  std::string cueWarning;
  // Commands and steps are serialised by runMutex: a command never lands in the middle of a
  // step, and a step never starts once a command has left the Playing state.
  using RunLock = std::unique_lock<std::mutex>;

  void PushVolume();
  bool AwaitPlaying(RunLock& lock);
  bool PlayOneRun(RunLock& lock);
  bool AwaitNextStep(RunLock& lock);
  void EndRun();
  void AwaitRunEnd(RunLock& lock);
  void WakeSequencer();

  ToneGenerator& generator;
  CueBank& cueBank;

  std::atomic<uint32_t> elapsedMs{0};
  std::atomic<PlayState> state{Stopped};
  std::atomic<int32_t> volumePercent{0};
  PresetTable presets;

  // The timeline of the run in progress, on the preset fixed by BeginRun so a selection made
  // meanwhile can never mix two timelines within one step. Touched only by the thread that
  // steps (the sequencer under runMutex, or a test driving the steps by hand).
  std::optional<TimelineStepper> stepper;

  std::atomic<int32_t> selectedIndex{0};
  std::atomic<Preset*> currentPreset{nullptr};

  platform::Semaphore* stepSemaphore = nullptr;
  // Ends the idle and pause waits when a command changes the state.
  platform::Semaphore* wakeSemaphore = nullptr;
  platform::UINT_PTR stepTimer = 0;

  std::mutex runMutex;
  // runActive or pauseHeld changed. A quit ends its waits too, so no command outlasts it.
  platform::Condition runChanged{runMutex};
  bool runActive = false;         // a run is in progress on the sequencer thread
  bool sequencerRunning = false;  // Run is in its loop, so a new run's first step will come
  uint32_t runsBegun = 0;         // runs the sequencer has begun
  bool pauseHeld = false;         // the sequencer is holding a paused run
};

// Thread body for the sequencer thread; `argument` is the SequencePlayer.
uint32_t SequencerThreadProc(void* argument);

}  // namespace pulsewell
