// Plays the selected preset's timeline in 500 ms steps: the play state, the step clock, the
// ramps through the segments, the cue starts, the elapsed time and the user volume.
//
// The tone stream is the step clock (ToneGenerator::RunClock): a step's values are handed in
// when the rendering reaches the step's first frame, its cues start when the device has played
// up to it, and the elapsed time is what the device has played, so that live playback keeps
// the render's timing to the frame.
//
// Threads: the constructor runs on the thread that becomes the user-interface thread; the
// commands (Play, Pause, Stop, SelectPreset, Seek, volume) run on the user-interface thread; Run is
// the sequencer thread's body; the clock's calls come from the audio and notification
// threads; the queries may be called from any thread (every shared field is atomic or
// published whole).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/cue_bank.h"
#include "audio/tone_generator.h"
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
  // preset 0, has `cues` load its cues and creates the step semaphore (0, max 1). It does not
  // touch `generator`, which may be constructed after it.
  SequencePlayer(ToneGenerator& generator, CueBank& cues, const std::string& presetDirectory,
                 const PresetShelf* shelf = nullptr);
  // Destroys the presets and the semaphores; the sequencer thread must have
  // been joined.
  ~SequencePlayer();
  SequencePlayer(const SequencePlayer&) = delete;
  SequencePlayer& operator=(const SequencePlayer&) = delete;

  // Play from Stopped returns once a new run has taken its first step (only then does the
  // generator start, so the run's sound begins with its own tones); Stop and SelectPreset once
  // the end-of-run reset (cues stopped) is done, and SelectPreset loads the new cues only after
  // it. Pause and Play of a held run act at once and never step the timeline. Without a run in
  // progress none of them waits. The volume commands hand the new master
  // volume to the generator and the cue bank at once, and every step pushes it again.
  void Play();
  void Pause();
  void Stop();
  void SelectPreset(int32_t index);
  // Moves the run in progress, playing or paused, to `ms` into it (clamped to 0): the timeline,
  // the tones' phases, the noise and every cue (its place in its sample and the plays it has
  // left) go on as they would have there, heard at once, and the elapsed time is the new place.
  // A place at or past the end ends the run as reaching the end does. Without a run (stopped)
  // it does nothing: a new run starts at the beginning. Returns what it did. The state at
  // the new place is computed on the caller's thread, about as long as a render up to it takes
  // (half a second for 45 minutes; from the last place sought when that lies before), with no
  // lock held: the sound goes on meanwhile. One thread at a time (the user-interface thread).
  enum class SeekResult { Ignored, Moved, Ended };
  SeekResult Seek(int64_t ms);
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
  // The selected preset (never null).
  const Preset* SelectedPreset() const { return currentPreset; }
  PlayState State() const;
  int32_t VolumePercent() const;
  int32_t SelectedIndex() const;
  // What the latest cue load left out, as one line for the user ("" when every cue loaded).
  // User-interface thread.
  const std::string& CueWarning() const { return cueWarning; }

  // The sequencer thread's loop; returns once quit has been requested, leaving a run in
  // progress as it is (the exit teardown closes the devices). It makes the player the
  // generator's run clock for as long as it runs.
  void Run();

  // A run's steps driven by hand (without the sequencer thread). BeginRun starts the selected
  // preset's timeline; Step, after BeginRun, pushes the values of the step at step time t (ms
  // since the run began, a multiple of 500) from the run's TimelineStepper: the master volume,
  // the parameters, the cue starts. Neither waits.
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

  uint16_t MasterVolume() const;
  void PushVolume();
  bool AwaitPlaying(RunLock& lock);
  bool PlayOneRun(RunLock& lock);
  template <typename Ready>
  bool AwaitClock(RunLock& lock, Ready ready);
  void EndRun();
  static void OnStepRendered(void* player, int32_t step);
  static void OnHeard(void* player);
  void AwaitRunEnd(RunLock& lock);
  void StartCuesAt(const Preset& preset, TimelineStepper& timeline, int64_t frame);
  void WakeSequencer();

  ToneGenerator& generator;
  CueBank& cueBank;

  std::atomic<PlayState> state{Stopped};
  std::atomic<int32_t> volumePercent{0};
  std::atomic<float> fadeGain{1.0f};
  PresetTable presets;
  // User presets replaced by ReplaceUserPresets: a run or a reader may still use them.
  std::vector<Preset*> retiredPresets;

  // The timeline of the run in progress, on the preset fixed by BeginRun so a selection made
  // meanwhile can never mix two timelines within one step. Touched only by the thread that
  // steps (the sequencer under runMutex, or a test driving the steps by hand).
  std::optional<TimelineStepper> stepper;

  std::atomic<int32_t> selectedIndex{0};
  std::atomic<Preset*> currentPreset{nullptr};

  // Released by the clock (a step's first frame rendered, a buffer played) and by the commands
  // that end a run.
  platform::Semaphore* stepSemaphore = nullptr;
  // Ends the idle wait when a command changes the state.
  platform::Semaphore* wakeSemaphore = nullptr;
  const ToneGenerator::RunClock runClock = {&OnStepRendered, &OnHeard, this};
  // The latest step whose first frame the stream has rendered.
  std::atomic<int32_t> renderedStep{0};
  // The run has started its sound (the elapsed time is what the device has played of it).
  std::atomic<bool> runHeard{false};
  std::atomic<int32_t> runDurationMs{0};

  std::mutex runMutex;
  // runActive or pauseHeld changed. A quit ends its waits too, so no command outlasts it.
  platform::Condition runChanged{runMutex};
  bool runActive = false;         // a run is in progress on the sequencer thread
  bool sequencerRunning = false;  // Run is in its loop, so a new run's first step will come
  uint32_t runsBegun = 0;         // runs the sequencer has begun
  uint32_t seeks = 0;             // seeks done, so the sequencer notices one
  int32_t seekStep = 0;           // the step the latest seek landed in
  bool seekToEnd = false;         // the latest seek was at or past the end
  // The latest place sought and the generator's state there, in run seekPointRun: a later seek
  // of the same run that lies beyond it starts from it. Used by Seek's caller only.
  uint32_t seekPointRun = 0;
  int64_t seekPointFrame = -1;
  ToneGenerator::SynthState seekPoint;
};

// Thread body for the sequencer thread; `argument` is the SequencePlayer.
uint32_t SequencerThreadProc(void* argument);

}  // namespace pulsewell
