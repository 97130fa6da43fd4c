// The one tone and noise synthesizer, mixed in blocks by RenderFrames, with no device of its
// own: for a plain set, two sine-table oscillators (one per ear) over the brown-noise bed, the
// built-ins' fast path; for any other, the voice bank (voice_bank.h). The live stream
// (ToneStream) and the offline renderer both mix through it.
//
// Threads: SetParameters, SetMix and HandInStep run on the sequencer thread (SetParameters also
// on the user-interface thread on a preset change); SetRunEnvelope on the sequencer thread;
// SetMasterVolume on the sequencer and user-interface threads; Start/Stop,
// HoldOutput/ReleaseOutput on either; SetRunClock on the sequencer thread; SetDeviceOutlet,
// TakeOutputHeld, RunEnvelope, RenderFrames, SkipFrames, RenderWhileRunning and
// TakeMasterVolumeChange on the audio thread (or the offline renderer's thread); NoteHeard on
// the wave layer's notification thread; HeardFrames and LeftFrequency/RightFrequency from any
// thread (the main window's paint). Each parameter set is published as one unit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "audio/brown_noise.h"
#include "audio/mix_parameters.h"
#include "audio/voice_bank.h"
#include "platform/system/condition.h"
#include "platform/wave/wave_mixer.h"

namespace pulsewell {

class ToneGenerator {
 public:
  ToneGenerator();
  ToneGenerator(const ToneGenerator&) = delete;
  ToneGenerator& operator=(const ToneGenerator&) = delete;

  // Oscillators (left ear first in each frame): the plain set of one binaural sine pair over
  // brown noise, mixed by the fast path.
  void SetParameters(double leftHz, double rightHz, double toneLevel, double noiseLevel);
  // Any other set goes to the voice bank; the frequency queries then describe its first
  // voice (carrier + beat/2, carrier - beat/2). A later SetParameters returns to the plain
  // path. The phases of the first voice carry across either change.
  void SetMix(const MixParameters& mix);
  double LeftFrequency() const;  // as last handed in, read whole
  double RightFrequency() const;
  // LeftFrequency() - RightFrequency() from one parameter set, never from two different calls.
  double BeatFrequency() const;

  // Stream.
  void Start();
  // Start at the beginning of a new run: the stream ends the sound before it (the rest of a
  // stopped run) at the frames already given, and the new run's sound follows as a new one.
  void StartRun();
  void Stop();
  bool IsRunning() const;
  // The audio thread's wait while stopped: returns once Start has been called (true, even if a
  // Stop has followed it since) or quit is requested first (false).
  bool WaitUntilRunning();
  void SetMasterVolume(uint16_t volume);
  uint16_t MasterVolume() const;
  // The master volume when it changed since the last call (the first call always has one),
  // for the device of the buffers queued from now on; never while an outlet is set.
  std::optional<uint16_t> TakeMasterVolumeChange();
  // The live stream's device, reached at once: while an outlet is set, the current master volume
  // and every change of it go to it on the caller's thread, and so do HoldOutput (pause) and
  // ReleaseOutput (restart), under the outlet lock, so the device can never be left on an older
  // state than the last one set. The audio thread sets it once its device is open and clears it
  // (nullptr) before closing it.
  struct DeviceOutlet {
    void (*setVolume)(void* context, uint16_t volume);
    void (*pause)(void* context);
    void (*restart)(void* context);
    void* context;
  };
  void SetDeviceOutlet(const DeviceOutlet* outlet);
  // Pause holds the frames already queued where they are (the player's Pause, with Stop), and
  // resume lets them go on; a new run starts from the hold without them (TakeOutputHeld).
  void HoldOutput();
  void ReleaseOutput();
  // Audio thread, at a new run: whether the output was held, which is then released.
  bool TakeOutputHeld();

  // The live run's clock. While a clock is set, RenderWhileRunning stops at each step boundary
  // of the run (every kStepFrames frames from its first), tells onStepRendered (audio thread)
  // and renders past it only once that step is handed in (HandInStep) or the run stops: each
  // step's parameters take effect at exactly its frame, as in a render. The stream reports each
  // buffer of the run the device has played (NoteHeard); onHeard is told (notification thread).
  struct RunClock {
    void (*onStepRendered)(void* context, int32_t step);
    void (*onHeard)(void* context);
    void* context;
  };
  static constexpr size_t kStepFrames = 22050;
  // Any time (the sequencer sets it as it starts, nullptr as it ends); the clock must stay
  // valid while set.
  void SetRunClock(const RunClock* clock);
  // Sequencer thread: `step`'s parameters are in, rendering may go past its first frame.
  void HandInStep(int32_t step);
  // Frames of the latest run (StartRun) that the device has played.
  int64_t HeardFrames() const;
  // Notification thread (the stream): the device has played frames up to `endFrame` of `run`.
  void NoteHeard(uint32_t run, int64_t endFrame);
  // Audio thread: the run the frames given belong to, and how many of them it has so far.
  uint32_t RenderedRun() const { return renderedRun; }
  int64_t RunFramesRendered() const { return runFrame; }
  // Audio thread: whether the last RenderWhileRunning stopped at a step boundary.
  bool EndedAtStep() const { return endedAtStep; }

  // Mixes `frames` stereo frames (tones + noise, saturated at full scale) into `out`,
  // from the parameter set in force when the call begins, without looking at the running flag.
  void RenderFrames(int16_t* out, size_t frames);

  // Advances the oscillators and the noise by `frames` frames exactly as RenderFrames would,
  // without mixing them: how a render or a seek reaches the state at a frame mid-session.
  void SkipFrames(size_t frames);

  // The oscillators and the noise between two frames: what a seek carries from the run's first
  // frame to the frame it lands on.
  class SynthState;
  // A scratch generator (one thread): takes `state` as its own, or gives its own.
  void LoadState(const SynthState& state);
  SynthState SavedState() const;
  // Sequencer or user-interface thread: the state at the first frame of the latest run, once
  // the audio thread has begun rendering it; false after `ms` without it (or on quit).
  bool RunStartState(SynthState& state, uint32_t ms);
  // Sequencer thread, with the run's clock stopped at `step` (its parameters set): the run goes
  // on from `state` as frame `frame` of it (inside step `step`), heard at once. Its frames
  // queued from before are dropped (the wave layer fades the cut) and none of them counts as
  // heard; HeardFrames is `frame` from now on.
  void SeekRun(const SynthState& state, int64_t frame, int32_t step);
  // Audio thread, after TakeRunStart: whether that start was a seek, whose frames queued before
  // it must not be heard.
  bool TakeSeekCut();

  // The live stream's fill: RenderFrames over blocks of kBlockFrames, each from the parameter
  // set in force as it begins, stopping at the first block boundary at which `running` is
  // clear or a new run has started, and (with a clock) at each step boundary. Returns the frames
  // written; the next call carries on from the frame after them.
  size_t RenderWhileRunning(int16_t* out, size_t frames);
  // Audio thread: whether a run has started since the frames given so far (StartRun), which
  // the frames given from now on belong to.
  bool TakeRunStart();
  // The fades of the whole mix for the runs started from now on (the sequencer thread, before
  // StartRun), and the one the stream gives its device at each run's start (audio thread).
  void SetRunEnvelope(const platform::MixEnvelope& envelope);
  platform::MixEnvelope RunEnvelope() const;
  // 5.8 ms of sound, mixed in about a microsecond: a Stop lands within that of its call.
  static constexpr size_t kBlockFrames = 256;

  BrownNoise noise;

 private:
  static constexpr int32_t kTableSize = 1024;
  static constexpr uint32_t kVolumeChanged = 0x10000;  // beside the 16-bit volume in one word

  // Audio thread only: the parameter set in force and the oscillators. The mix loop works on a
  // local copy, so that this state stays in registers from frame to frame.
  struct AudioState {
    uint32_t seenSequence = 0;  // parameterSequence of the set in force
    double leftFrequency = 0.0;
    double rightFrequency = 0.0;
    int32_t toneAmplitude = 0;
    int32_t noiseAmplitude = 0;
    double leftPhase = 0.0;  // table positions, in [0, 1024) between samples
    double rightPhase = 0.0;
    double leftStep = 0.0;  // table positions per sample
    double rightStep = 0.0;
  };

  // Picks up the parameter set last published by SetParameters, if a whole new one is there.
  void TakeParameters(AudioState& state);
  // The rare half of TakeParameters, by value so that the mix loop's copy never leaves registers.
  AudioState WithPublishedParameters(AudioState state);
  void MixFrame(AudioState& state, BrownNoise& source, int16_t* frame) const;
  // Takes the latest SetMix or SetParameters choice; true when the voice bank is in force.
  bool TakeMix();
  // Frame by frame, taking each new parameter set at its frame: the path of negative steps,
  // which must stop the process at the frame whose phase goes negative.
  void MixFrames(int16_t* out, size_t frames);

  // Published by SetParameters (writers serialised by parameterWriteLock) as a seqlock: an odd
  // parameterSequence means a write is under way.
  mutable std::mutex parameterWriteLock;
  std::atomic<uint32_t> parameterSequence{0};
  std::atomic<double> leftFrequency{0.0};
  std::atomic<double> rightFrequency{0.0};
  std::atomic<int16_t> toneAmplitude{0};
  std::atomic<int16_t> noiseAmplitude{0};
  // The ear frequencies the queries report: the plain set's, or the first voice's of a mix
  // (written under parameterWriteLock by either).
  std::atomic<double> shownLeft{0.0};
  std::atomic<double> shownRight{0.0};

  // The latest SetMix set and whether it is in force (SetParameters clears it), guarded by
  // mixLock; mixSequence counts the changes. The audio thread only tries the lock, and keeps
  // the set it has while a writer holds it.
  mutable std::mutex mixLock;
  platform::MixEnvelope runEnvelope;  // under mixLock
  MixParameters pendingMix;
  bool pendingMixOn = false;
  std::atomic<uint32_t> mixSequence{0};
  uint32_t seenMixSequence = 0;  // audio thread
  bool mixOn = false;            // audio thread
  bool coloursSeeded = false;    // audio thread
  VoiceBank bank;                // audio thread

  std::atomic<int32_t> running{0};
  // Counts StartRun calls; renderedRun is the run the audio thread's frames belong to.
  std::atomic<uint32_t> runs{0};
  uint32_t renderedRun = 0;
  // Start takes startLock after raising `running`, so a waiter between its last look and its
  // block cannot miss the wake-up.
  std::mutex startLock;
  platform::Condition started{startLock};

  AudioState audio;
  int16_t sineTable[kTableSize];
  // sineTable scaled by the tone amplitude in force (sample x amplitude / 32767, truncated), so
  // the mix reads each ear's tone part from one table.
  int16_t toneTable[kTableSize] = {};

  // The master volume (low 16 bits) and whether the device must still be given it; written
  // under outletLock, which also orders the outlet's calls.
  std::mutex outletLock;
  std::atomic<uint32_t> masterVolume{kVolumeChanged};
  const DeviceOutlet* outlet = nullptr;
  bool outputHeld = false;

  // Waits, on the audio thread, until `step` is handed in; false when the run stopped first.
  bool AwaitHandIn(int32_t step);

  std::atomic<const RunClock*> clock{nullptr};
  // The step boundary reached and reported, not yet passed (-1: none); audio thread.
  int32_t awaitedStep = -1;
  int64_t runFrame = 0;  // frames of renderedRun given so far; audio thread
  bool endedAtStep = false;
  std::atomic<int64_t> heardFrames{0};
  // The last step handed in for the run in progress; guarded by stepLock.
  std::mutex stepLock;
  platform::Condition stepChanged{stepLock};
  int32_t handedIn = 0;

  // Seeks: the state at the latest run's first frame (captured by the audio thread as it takes
  // the run's start; runStartRun tells which run it belongs to) and the state a seek hands in.
  std::mutex seekLock;
  platform::Condition runStartTaken{seekLock};
  std::unique_ptr<SynthState> runStart;
  uint32_t runStartRun = 0;
  uint32_t startedRun = 0;  // the latest StartRun's run number
  std::unique_ptr<SynthState> seekTo;
  int64_t seekFrame = 0;
  uint32_t seekRun = 0;  // the run number the seek started, under seekLock
  bool seekCut = false;  // audio thread
};

class ToneGenerator::SynthState {
  friend class ToneGenerator;
  AudioState audio;
  BrownNoise noise;
  // A palette's sound: the voice bank with its phases, gates and noises, and whether it is in
  // force.
  VoiceBank bank;
  bool mixOn = false;
  bool coloursSeeded = false;
};

}  // namespace pulsewell
