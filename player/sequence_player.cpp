#include "player/sequence_player.h"

#include <new>
#include <utility>
#include <vector>

namespace pulsewell {

namespace {

std::atomic<void (*)()> resetPlayButtonHook{nullptr};
std::atomic<void (*)(int32_t)> runCompletedHook{nullptr};

// The step timer's callback gets no context, only its id: this table leads it to the player
// that owns the timer. Timers are created, fired and killed on the user-interface thread; the
// lock keeps a player that is being destroyed from being reached.
// Created on first use and never destroyed: the program-wide player is itself a static whose
// destructor runs after this file's statics would have been torn down.
struct TimerOwners {
  std::mutex mutex;
  std::vector<std::pair<platform::UINT_PTR, SequencePlayer*>> owners;
};
TimerOwners& TimerOwnerTable() {
  static TimerOwners* table = new TimerOwners;
  return *table;
}

void StepTimerProc(platform::HWND, platform::UINT, platform::UINT_PTR id, uint32_t) {
  TimerOwners& table = TimerOwnerTable();
  std::lock_guard lock(table.mutex);
  for (const auto& [timer, player] : table.owners) {
    if (timer == id) player->OnStepTimer();
  }
}

bool HasSegment(const Preset& preset, int32_t index) {
  return index >= 0 && index < kSegmentSlots && !IsSegmentEnd(preset.segments[index]);
}

}  // namespace

SequencePlayer::SequencePlayer(ToneGenerator& tones, CueBank& cues,
                               const std::string& presetDirectory, const PresetShelf* shelf)
    : generator(tones), cueBank(cues) {
  BuildPresetTable(presets, presetDirectory, shelf);
  currentPreset = presets.slots[selectedIndex];
  cueWarning = CueLeftOutWarning(*currentPreset, cueBank.LoadCues(*currentPreset));
  stepSemaphore = platform::CreateSemaphore(0, 1);
  wakeSemaphore = platform::CreateSemaphore(0, 1);
  stepTimer = platform::SetTimer(nullptr, 0, kStepMs, StepTimerProc);
  if (stepTimer != 0) {
    TimerOwners& table = TimerOwnerTable();
    std::lock_guard lock(table.mutex);
    table.owners.emplace_back(stepTimer, this);
  }
}

SequencePlayer::~SequencePlayer() {
  if (stepTimer != 0) {
    platform::KillTimer(nullptr, stepTimer);
    TimerOwners& table = TimerOwnerTable();
    std::lock_guard lock(table.mutex);
    std::erase_if(table.owners, [this](const auto& owner) { return owner.second == this; });
  }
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

void SequencePlayer::OnStepTimer() {
  if (state == Playing) platform::ReleaseSemaphore(stepSemaphore, 1);
}

void SequencePlayer::Play() {
  RunLock lock(runMutex);
  const PlayState before = state;
  if (before == Paused) cueBank.ResumeAll();
  state = Playing;
  if (before == Stopped) {
    // A new run: the generator starts only once the run's first step has handed in its
    // tones, so that no frame of it is mixed from the silence the last run left behind.
    const uint32_t begun = runsBegun;
    WakeSequencer();
    runChanged.Wait(lock, [&] { return !sequencerRunning || runsBegun != begun; });
    if (state == Playing) generator.StartRun();
    return;
  }
  generator.Start();
  WakeSequencer();
  // A held run takes its next step before the command returns.
  runChanged.Wait(lock, [this] { return !runActive || !pauseHeld; });
}

void SequencePlayer::Pause() {
  RunLock lock(runMutex);
  state = Paused;
  generator.Stop();
  cueBank.PauseAll();
  platform::ReleaseSemaphore(stepSemaphore, 1);
  // The interrupted step is counted and the run held before the command returns.
  runChanged.Wait(lock, [this] { return !runActive || pauseHeld; });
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
  elapsedMs = 0;
  // Stopped before silenced, so the audio thread never mixes a frame of the silence.
  state = Stopped;
  generator.Stop();
  generator.SetParameters(0.0, 0.0, 0.0, 0.0);
  segmentIndex = 0;
  selectedIndex = index;
  currentPreset = presets.slots[index];
  platform::ReleaseSemaphore(stepSemaphore, 1);
  WakeSequencer();
  // The old run's reset stops its cues; only then may the bank take the new ones.
  AwaitRunEnd(lock);
  cueWarning = CueLeftOutWarning(*currentPreset, cueBank.LoadCues(*currentPreset));
}

void SequencePlayer::SetVolume(int32_t percent) {
  volumePercent = percent;
}

void SequencePlayer::VolumeUp(int32_t step) {
  const int32_t raised = volumePercent + step;
  volumePercent = raised > 100 ? 100 : raised;
}

void SequencePlayer::VolumeDown(int32_t step) {
  const int32_t lowered = volumePercent - step;
  volumePercent = lowered < 0 ? 0 : lowered;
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

uint32_t SequencePlayer::ElapsedMs() const {
  return elapsedMs;
}

uint32_t SequencePlayer::ElapsedMinutes() const {
  return elapsedMs / 60000u;
}

uint32_t SequencePlayer::ElapsedSeconds() const {
  return (elapsedMs / 1000u) % 60u;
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

void SequencePlayer::LoadSegment() {
  const SegmentDef& segment = runPreset->segments[segmentIndex];
  if (IsSegmentEnd(segment)) return;
  leftHz = (segment.beatStartHz * 0.5) + segment.carrierStartHz;
  rightHz = segment.carrierStartHz - (segment.beatStartHz * 0.5);
  toneLevel = segment.toneLevelStart;
  noiseLevel = segment.noiseLevelStart;
  if (segment.durationSeconds == 0) {
    // No step falls inside a zero-length segment; it only contributes its start values.
    carrierStepHz = halfBeatStepHz = toneLevelStep = noiseLevelStep = 0.0;
    return;
  }
  const double d = static_cast<double>(segment.durationSeconds);
  carrierStepHz = ((segment.carrierEndHz - segment.carrierStartHz) * 0.5) / d;
  halfBeatStepHz = (((segment.beatEndHz - segment.beatStartHz) * 0.5) / d) * 0.5;
  toneLevelStep = ((segment.toneLevelEnd - segment.toneLevelStart) * 0.5) / d;
  noiseLevelStep = ((segment.noiseLevelEnd - segment.noiseLevelStart) * 0.5) / d;
}

void SequencePlayer::TriggerCues(int32_t t) {
  for (int i = 0; i < kCueSlots; ++i) {
    const CueDef& cue = runPreset->cues[i];
    if (cue.startSeconds == kCueEndMarker) break;
    if (t == cue.startSeconds * 1000) cueBank.StartCue(i, cue.loopCount);
  }
}

// Moves on when t has reached the current segment's end. Zero-length segments are passed
// over in the same step; after the last segment the ramps hold the values they reached.
void SequencePlayer::AdvanceSegment(int32_t t) {
  while (t >= runPreset->segmentEndMs[segmentIndex]) {
    if (!HasSegment(*runPreset, segmentIndex + 1)) {
      carrierStepHz = halfBeatStepHz = toneLevelStep = noiseLevelStep = 0.0;
      return;
    }
    ++segmentIndex;
    LoadSegment();
  }
}

void SequencePlayer::AdvanceRamps() {
  leftHz = (carrierStepHz + halfBeatStepHz) + leftHz;
  rightHz = (rightHz - halfBeatStepHz) + carrierStepHz;
  toneLevel = toneLevel + toneLevelStep;
  noiseLevel = noiseLevelStep + noiseLevel;
}

uint16_t SequencePlayer::MasterVolume() const {
  // Single precision on purpose: 20 % gives 13106, as the device always did.
  const float scaled = static_cast<float>(volumePercent) * 0.01f * 65535.0f;
  const auto master = static_cast<uint16_t>(static_cast<uint32_t>(scaled));
  const float gain = fadeGain;
  return gain >= 1.0f ? master : static_cast<uint16_t>(static_cast<float>(master) * gain);
}

void SequencePlayer::BeginRun() {
  runPreset = currentPreset;
  segmentIndex = 0;
  LoadSegment();
}

void SequencePlayer::Step(int32_t t) {
  AdvanceSegment(t);
  const uint16_t master = MasterVolume();
  generator.SetMasterVolume(master);
  cueBank.SetVolume(master);
  generator.SetParameters(leftHz, rightHz, toneLevel, noiseLevel);
  TriggerCues(t);
  AdvanceRamps();
}

void SequencePlayer::Run() {
  RunLock lock(runMutex);
  sequencerRunning = true;
  while (AwaitPlaying(lock) && PlayOneRun(lock)) {
  }
  // Quit: nobody may be left waiting for a run that will not end by itself.
  sequencerRunning = false;
  runActive = false;
  pauseHeld = false;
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
  runActive = true;
  ++runsBegun;
  runChanged.NotifyAll();
  return true;
}

// One run from step time 0 to its end; false when quit interrupted it.
bool SequencePlayer::PlayOneRun(RunLock& lock) {
  BeginRun();
  const int32_t durationMs = runPreset->durationSeconds * 1000;
  bool completed = durationMs > 0;
  for (int32_t t = 0; t < durationMs; t += kStepMs) {
    Step(t);
    if (!AwaitNextStep(lock)) return false;
    if (state == Stopped) {
      completed = false;
      break;
    }
  }
  EndRun();
  if (completed) {
    // The selection at the end, not at the start: a new reading of the preset folder may
    // have moved the preset to another slot meanwhile (any other choice ends the run).
    if (auto hook = runCompletedHook.load()) hook(selectedIndex);
  }
  return true;
}

// Waits for the next tick, counts the step and holds while paused. Returns with the lock held
// and the state Playing or Stopped; false once quit has been requested.
bool SequencePlayer::AwaitNextStep(RunLock& lock) {
  lock.unlock();
  const uint32_t woken = platform::WaitForSingleObject(stepSemaphore, platform::INFINITE);
  if (woken == platform::WAIT_OBJECT_0) elapsedMs += kStepMs;
  lock.lock();
  if (woken != platform::WAIT_OBJECT_0) return false;
  while (state == Paused) {
    if (!pauseHeld) {
      pauseHeld = true;
      runChanged.NotifyAll();
    }
    lock.unlock();
    platform::WaitForSingleObject(wakeSemaphore, platform::INFINITE);
    lock.lock();
    if (platform::QuitRequested()) return false;
  }
  if (pauseHeld) {
    pauseHeld = false;
    runChanged.NotifyAll();
  }
  return true;
}

void SequencePlayer::EndRun() {
  elapsedMs = 0;
  // Stopped before silenced, so the audio thread never mixes a frame of the silence.
  generator.Stop();
  generator.SetParameters(0.0, 0.0, 0.0, 0.0);
  state = Stopped;
  if (auto hook = resetPlayButtonHook.load()) hook();
  segmentIndex = 0;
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
