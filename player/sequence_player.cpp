#include "player/sequence_player.h"

#include <utility>
#include <vector>

#include "player/step_push.h"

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

}  // namespace

SequencePlayer::SequencePlayer(ToneGenerator& generator, CueBank& cues,
                               const std::string& presetDirectory, const PresetShelf* shelf)
    : generator(generator), cueBank(cues) {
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
  selectedIndex = index;
  currentPreset = presets.slots[index];
  platform::ReleaseSemaphore(stepSemaphore, 1);
  WakeSequencer();
  // The old run's reset stops its cues; only then may the bank take the new ones.
  AwaitRunEnd(lock);
  cueWarning = CueLeftOutWarning(*currentPreset, cueBank.LoadCues(*currentPreset));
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

// At once, rather than at the next step: the live stream's device takes it within 5 ms and the
// cues with it. Every step pushes it again, in its own order.
void SequencePlayer::PushVolume() {
  const uint16_t master = MasterVolumeFor(volumePercent);
  generator.SetMasterVolume(master);
  cueBank.SetVolume(master);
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
  return presets.slots[selectedIndex]->description;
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
  PushStep(values, MasterVolumeFor(volumePercent), generator, cueBank);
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
  const int32_t runIndex = selectedIndex;
  const int32_t durationMs = stepper->RunPreset().durationSeconds * 1000;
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
    if (auto hook = runCompletedHook.load()) hook(runIndex);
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
