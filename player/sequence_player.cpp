#include "player/sequence_player.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "player/session_render.h"
#include "player/step_push.h"

namespace pulsewell {

namespace {

std::atomic<void (*)()> resetPlayButtonHook{nullptr};
std::atomic<void (*)(int32_t)> runCompletedHook{nullptr};

}  // namespace

SequencePlayer::SequencePlayer(ToneGenerator& tones, CueBank& cues,
                               const std::string& presetDirectory, const PresetShelf* shelf)
    : generator(tones), cueBank(cues) {
  BuildPresetTable(presets, presetDirectory, shelf);
  currentPreset = presets.slots[selectedIndex];
  cueWarning = CueLeftOutWarning(*currentPreset, cueBank.LoadCues(*currentPreset));
  stepSemaphore = platform::CreateSemaphore(0, 1);
  wakeSemaphore = platform::CreateSemaphore(0, 1);
}

SequencePlayer::~SequencePlayer() {
  platform::CloseSemaphore(wakeSemaphore);
  platform::CloseSemaphore(stepSemaphore);
  DestroyPresetTable(presets);
  for (Preset* preset : retiredPresets) {
    DestroyPreset(*preset);
    delete preset;
  }
}

void SequencePlayer::SetResetPlayButtonHook(void (*hook)()) {
  resetPlayButtonHook = hook;
}

void SequencePlayer::SetRunCompletedHook(void (*hook)(int32_t presetIndex)) {
  runCompletedHook = hook;
}

void SequencePlayer::OnStepRendered(void* player, int32_t step) {
  auto* self = static_cast<SequencePlayer*>(player);
  self->renderedStep.store(step, std::memory_order_release);
  platform::ReleaseSemaphore(self->stepSemaphore, 1);
}

void SequencePlayer::OnHeard(void* player) {
  platform::ReleaseSemaphore(static_cast<SequencePlayer*>(player)->stepSemaphore, 1);
}

void SequencePlayer::Play() {
  RunLock lock(runMutex);
  const PlayState before = state;
  state = Playing;
  if (before == Paused && runActive) {
    // The held run goes on where the sound stopped: the cues and the tones together.
    cueBank.ResumeAll();
    generator.Start();
    generator.ReleaseOutput();
    return;
  }
  if (before == Playing) {
    generator.Start();
    return;
  }
  // A new run, whose first step starts the generator (a sequencer not yet in its loop begins
  // it as soon as it is).
  const uint32_t begun = runsBegun;
  WakeSequencer();
  runChanged.Wait(lock, [&] { return !sequencerRunning || runsBegun != begun; });
}

// Nothing is counted or stepped: the tones, their queued frames and the cues hold where they
// are, so the timeline never moves for a pause, however many come.
void SequencePlayer::Pause() {
  RunLock lock(runMutex);
  state = Paused;
  generator.Stop();
  generator.HoldOutput();
  cueBank.PauseAll();
}

void SequencePlayer::Stop() {
  RunLock lock(runMutex);
  state = Stopped;
  platform::ReleaseSemaphore(stepSemaphore, 1);
  WakeSequencer();
  AwaitRunEnd(lock);
}

void SequencePlayer::SelectPreset(int32_t index) {
  if (index < 0 || index >= kPresetTableSlots || presets.slots[index] == nullptr) return;
  RunLock lock(runMutex);
  runHeard = false;
  // Stopped before silenced, so the audio thread never mixes a frame of the silence.
  state = Stopped;
  generator.Stop();
  generator.SetParameters(0.0, 0.0, 0.0, 0.0);
  selectedIndex = index;
  currentPreset = presets.slots[index];
  platform::ReleaseSemaphore(stepSemaphore, 1);
  WakeSequencer();
  // The old run's reset stops its cues; only then may the bank take the new ones.
  AwaitRunEnd(lock);
  cueWarning = CueLeftOutWarning(*currentPreset, cueBank.LoadCues(*currentPreset));
}

namespace {

// How long a seek waits for the audio thread to begin the run it moves.
constexpr uint32_t kRunStartWaitMs = 2000;

}  // namespace

SequencePlayer::SeekResult SequencePlayer::Seek(int64_t ms) {
  const Preset* preset = nullptr;
  uint32_t run = 0;
  {
    RunLock lock(runMutex);
    if (!runActive || state == Stopped || !stepper.has_value()) return SeekResult::Ignored;
    preset = &stepper->RunPreset();
    run = runsBegun;
    if (ms >= runDurationMs) {
      seekToEnd = true;
      ++seeks;
      platform::ReleaseSemaphore(stepSemaphore, 1);
      return SeekResult::Ended;
    }
  }
  const int64_t frame = std::max<int64_t>(ms, 0) * kRenderSampleRate / 1000;
  const auto step = static_cast<int32_t>(frame / static_cast<int64_t>(kFramesPerStep));
  // The state at `frame`, reached as playing through reaches it: from the run's first frame, or
  // from the last place sought in this run when that lies before (keys pressed one after another).
  ToneGenerator scratch;
  int64_t at = 0;
  if (seekPointRun == run && seekPointFrame >= 0 && seekPointFrame <= frame) {
    scratch.LoadState(seekPoint);
    at = seekPointFrame;
  } else {
    ToneGenerator::SynthState start;
    if (!generator.RunStartState(start, kRunStartWaitMs)) return SeekResult::Ignored;
    scratch.LoadState(start);
  }
  TimelineStepper timeline(*preset);
  StepValues values;  // the last pass's: the step landed in
  for (;;) {
    const auto j = static_cast<int32_t>(at / static_cast<int64_t>(kFramesPerStep));
    values = timeline.At(j);
    PushTones(values, scratch);
    const int64_t to =
        std::min(frame, static_cast<int64_t>(j + 1) * static_cast<int64_t>(kFramesPerStep));
    scratch.SkipFrames(static_cast<size_t>(to - at));
    at = to;
    if (j == step) break;
  }
  seekPointRun = run;
  seekPointFrame = frame;
  seekPoint = scratch.SavedState();

  RunLock lock(runMutex);
  if (!runActive || runsBegun != run || state == Stopped) return SeekResult::Ignored;
  PushTones(values, generator);
  generator.SeekRun(seekPoint, frame, step);
  PushVolume();
  StartCuesAt(*preset, timeline, frame);
  if (state == Paused) cueBank.PauseAll();
  ++seeks;
  seekStep = step;
  seekToEnd = false;
  platform::ReleaseSemaphore(stepSemaphore, 1);
  return SeekResult::Moved;
}

// Every cue begun before `frame` and not yet over plays on from its place there; the others
// are silent.
void SequencePlayer::StartCuesAt(const Preset& preset, TimelineStepper& timeline, int64_t frame) {
  cueBank.StopAll();
  if (preset.cues == nullptr) return;
  for (int i = 0; i < kCueSlots && i < CueBank::kSlots; ++i) {
    if (preset.cues[i].startSeconds == kCueEndMarker) break;
    const int32_t start = timeline.CueStartStep(i);
    if (start < 0) continue;
    const int64_t into = frame - static_cast<int64_t>(start) * static_cast<int64_t>(kFramesPerStep);
    if (into < 0) continue;
    cueBank.StartCueAt(i, preset.cues[i].loopCount, static_cast<uint64_t>(into));
  }
}

void SequencePlayer::SetVolume(int32_t percent) {
  RunLock lock(runMutex);
  volumePercent = percent;
  PushVolume();
}

void SequencePlayer::VolumeUp(int32_t step) {
  RunLock lock(runMutex);
  const int32_t raised = volumePercent + step;
  volumePercent = raised > 100 ? 100 : raised;
  PushVolume();
}

void SequencePlayer::VolumeDown(int32_t step) {
  RunLock lock(runMutex);
  const int32_t lowered = volumePercent - step;
  volumePercent = lowered < 0 ? 0 : lowered;
  PushVolume();
}

void SequencePlayer::SetFadeGain(float gain) {
  fadeGain = gain < 0.0f ? 0.0f : (gain > 1.0f ? 1.0f : gain);
}

void SequencePlayer::ReplaceUserPresets(const PresetShelf& shelf, int32_t keep) {
  RunLock lock(runMutex);
  for (int k = kPresetCount; k < kPresetTableSlots; ++k) {
    if (presets.slots[k] != nullptr) retiredPresets.push_back(presets.slots[k]);
    presets.slots[k] = nullptr;
  }
  for (int k = kPresetCount; k < shelf.Count() && k < kPresetTableSlots; ++k) {
    Preset* preset = new (std::nothrow) Preset;
    if (preset == nullptr) continue;
    BuildUserPreset(*preset, shelf.Record(k));
    presets.slots[k] = preset;
  }
  if (keep >= 0 && keep < kPresetTableSlots && presets.slots[keep] != nullptr) selectedIndex = keep;
}

// The user's volume through the fade gain, which leaves it exactly as computed at 1.
uint16_t SequencePlayer::MasterVolume() const {
  const uint16_t master = MasterVolumeFor(volumePercent);
  const float gain = fadeGain;
  return gain >= 1.0f ? master : static_cast<uint16_t>(static_cast<float>(master) * gain);
}

// At once, rather than at the next step: the live stream's device takes it within 5 ms and the
// cues with it, at the segment's cue mix in force. Every step pushes it again, in its own
// order, with its own mix.
void SequencePlayer::PushVolume() {
  const uint16_t master = MasterVolume();
  generator.SetMasterVolume(master);
  cueBank.SetVolume(master);
}

// What the device has played of the run: a pause holds it, a stop or the end zeroes it.
uint32_t SequencePlayer::ElapsedMs() const {
  if (!runHeard) return 0;
  const int64_t ms = generator.HeardFrames() * 1000 / kRenderSampleRate;
  return static_cast<uint32_t>(std::min<int64_t>(ms, runDurationMs));
}

uint32_t SequencePlayer::ElapsedMinutes() const {
  return ElapsedMs() / 60000u;
}

uint32_t SequencePlayer::ElapsedSeconds() const {
  return (ElapsedMs() / 1000u) % 60u;
}

const wchar_t* SequencePlayer::Description() const {
  return currentPreset.load()->description;
}

PlayState SequencePlayer::State() const {
  return state;
}

int32_t SequencePlayer::VolumePercent() const {
  return volumePercent;
}

int32_t SequencePlayer::SelectedIndex() const {
  return selectedIndex;
}

void SequencePlayer::BeginRun() {
  stepper.emplace(*currentPreset);
  PrepareVoices(*currentPreset);
  generator.SetRunEnvelope(EnvelopeOf(*currentPreset));
}

void SequencePlayer::Step(int32_t t) {
  const StepValues values = stepper->At(t / kStepMs);
  PushStep(values, MasterVolume(), generator, cueBank);
}

void SequencePlayer::Run() {
  generator.SetRunClock(&runClock);
  RunLock lock(runMutex);
  sequencerRunning = true;
  while (AwaitPlaying(lock) && PlayOneRun(lock)) {
  }
  generator.SetRunClock(nullptr);
  // Quit: nobody may be left waiting for a run that will not end by itself.
  sequencerRunning = false;
  runActive = false;
  runChanged.NotifyAll();
}

// Idle until the state is Playing; false once quit has been requested. Every command that
// changes the state wakes the sequencer, so it sleeps without a timeout: nothing polls while
// the player is stopped or paused.
bool SequencePlayer::AwaitPlaying(RunLock& lock) {
  for (;;) {
    if (platform::QuitRequested()) return false;
    if (state == Playing) break;
    lock.unlock();
    platform::WaitForSingleObject(wakeSemaphore, platform::INFINITE);
    lock.lock();
  }
  return true;
}

// One run from step time 0 to its last frame heard; false when quit interrupted it. The tone
// stream is the clock: step k's values are handed in when the rendering reaches its first
// frame (the stream waits for them there, so they take effect at exactly that frame, as in a
// render), and its cues start when the device has played up to that frame, so they sound with
// the tones they belong to. The run ends once the device has played its last frame.
bool SequencePlayer::PlayOneRun(RunLock& lock) {
  BeginRun();
  // Releases left from commands given while no run played are no steps of this one.
  while (platform::WaitForSingleObject(stepSemaphore, 0) == platform::WAIT_OBJECT_0) {
  }
  renderedStep.store(0, std::memory_order_release);
  runActive = true;
  ++runsBegun;
  const int32_t steps = stepper->StepCount();
  runDurationMs = stepper->RunPreset().durationSeconds * 1000;
  bool completed = steps > 0;
  uint32_t seen = seeks;
  seekToEnd = false;
  if (completed) {
    // The generator starts only once the run's first step has handed in its tones, so that
    // no frame of the run is mixed from the silence the last one left behind.
    Step(0);
    generator.StartRun();
    runHeard = true;
  }
  runChanged.NotifyAll();
  // What a wait ended in: a stop ends the run; a seek moves the loop to the step after the one
  // it landed in (that one it set itself), or ends the run when it went to the end.
  enum class Woken { Go, End, Sought };
  const auto woken = [&] {
    if (state == Stopped) return Woken::End;
    if (seeks == seen) return Woken::Go;
    seen = seeks;
    return seekToEnd ? Woken::End : Woken::Sought;
  };
  for (int32_t k = 1; completed && k <= steps; ++k) {
    if (!AwaitClock(lock, [&] {
          return seeks != seen || renderedStep.load(std::memory_order_acquire) >= k;
        })) {
      return false;
    }
    if (const Woken next = woken(); next != Woken::Go) {
      if (next == Woken::End) break;
      k = seekStep;
      continue;
    }
    StepValues values;
    if (k < steps) {
      values = stepper->At(k);
      PushTones(values, generator);
      generator.HandInStep(k);
    }
    const int64_t first = static_cast<int64_t>(k) * static_cast<int64_t>(kFramesPerStep);
    if (!AwaitClock(lock, [&] { return seeks != seen || generator.HeardFrames() >= first; })) {
      return false;
    }
    if (const Woken next = woken(); next != Woken::Go) {
      if (next == Woken::End) break;
      k = seekStep;
      continue;
    }
    if (k == steps) {
      completed = true;
      break;
    }
    PushVolumes(values, MasterVolume(), generator, cueBank);
    StartCues(values, cueBank);
  }
  completed = completed && state != Stopped;
  EndRun();
  if (completed) {
    // The selection at the end, not at the start: a new reading of the preset folder may
    // have moved the preset to another slot meanwhile (any other choice ends the run).
    if (auto hook = runCompletedHook.load()) hook(selectedIndex);
  }
  return true;
}

// Waits for the stream's clock (or a command) until `ready` holds or the run is stopped.
// Returns with the lock held; false once quit has been requested.
template <typename Ready>
bool SequencePlayer::AwaitClock(RunLock& lock, Ready ready) {
  while (!ready() && state != Stopped) {
    lock.unlock();
    const uint32_t woken = platform::WaitForSingleObject(stepSemaphore, platform::INFINITE);
    lock.lock();
    if (woken != platform::WAIT_OBJECT_0 || platform::QuitRequested()) return false;
  }
  return true;
}

void SequencePlayer::EndRun() {
  runHeard = false;
  // Stopped before silenced, so the audio thread never mixes a frame of the silence.
  generator.Stop();
  generator.SetParameters(0.0, 0.0, 0.0, 0.0);
  state = Stopped;
  if (auto hook = resetPlayButtonHook.load()) hook();
  cueBank.StopAll();
  runActive = false;
  runChanged.NotifyAll();
}

void SequencePlayer::AwaitRunEnd(RunLock& lock) {
  runChanged.Wait(lock, [this] { return !runActive; });
}

void SequencePlayer::WakeSequencer() {
  platform::ReleaseSemaphore(wakeSemaphore, 1);
}

uint32_t SequencerThreadProc(void* argument) {
  static_cast<SequencePlayer*>(argument)->Run();
  return 0;
}

}  // namespace pulsewell
