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
#include <string>
#include <vector>

#include "audio/cue_bank.h"
#include "audio/tone_generator.h"
#include "platform/message/message.h"
#include "platform/system/condition.h"
#include "platform/system/system.h"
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
  // it. Without a run in progress none of them waits.
  void OnStepTimer();
  void Play();
  void Pause();
  void Stop();
  void SelectPreset(int32_t index);
  void SetVolume(int32_t percent);
  void VolumeUp(int32_t step);
  void VolumeDown(int32_t step);
  // Scales the master volume (0 to 1) from the next step on, for a fade that leaves the user's
  // volume as it is: the sleep timer's. 1, the initial value, leaves it exactly as computed.
  void SetFadeGain(float gain);
  float FadeGain() const { return fadeGain; }
  // Takes the user presets of `shelf` (which must outlive the player) into slots 9 on, in place
  // of the current ones, which stay allocated until the player goes: a run in progress plays on
  // from them. `keep` is the slot in the new table of the preset chosen now, or -1 when it is
  // gone; with it the selection moves to that slot, the chosen preset itself left as it is.
  // A caller that wants the new version of the choice, or has none, selects again.
  void ReplaceUserPresets(const PresetShelf& shelf, int32_t keep);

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

  // The timeline logic, shared by Run and the offline renderer. BeginRun loads segment 0 of
  // the selected preset; Step, after BeginRun, is one step of a run at step time t (ms since
  // the run began): segment check, master volume to the generator then the cue bank,
  // parameter push, cue starts, ramp advance. Neither waits; Run waits between steps.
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

  static constexpr int32_t kStepMs = 500;

 private:
  std::string cueWarning;
  // Commands and steps are serialised by runMutex: a command never lands in the middle of a
  // step, and a step never starts once a command has left the Playing state.
  using RunLock = std::unique_lock<std::mutex>;

  void LoadSegment();
  void TriggerCues(int32_t t);
  void AdvanceSegment(int32_t t);
  void AdvanceRamps();
  uint16_t MasterVolume() const;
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
  std::atomic<float> fadeGain{1.0f};
  PresetTable presets;
  // User presets replaced by ReplaceUserPresets: a run or a reader may still use them.
  std::vector<Preset*> retiredPresets;

  // The ramp: touched only by the thread that steps (the sequencer under runMutex, or the
  // offline renderer).
  double leftHz = 0.0;
  double rightHz = 0.0;
  double carrierStepHz = 0.0;
  double toneLevelStep = 0.0;
  double toneLevel = 0.0;
  double noiseLevel = 0.0;
  double noiseLevelStep = 0.0;
  double halfBeatStepHz = 0.0;
  int32_t segmentIndex = 0;
  // The preset of the run in progress, fixed by BeginRun so a selection made meanwhile can
  // never mix two timelines within one step.
  const Preset* runPreset = nullptr;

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
