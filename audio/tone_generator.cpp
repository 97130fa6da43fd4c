// The ToneGenerator: oscillators and mix. They run on the audio thread (or the offline
// renderer's); parameters and volume come in from the sequencer and user-interface threads
// through the atomics declared in the header.
#include "audio/tone_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/vector_unit.h"
#include "platform/system/system.h"

namespace pulsewell {

namespace {

constexpr double kTwoPi = 6.28318530716;
constexpr double kOneOverTableSize = 0.0009765625;
constexpr double kOneOverSampleRate = 2.2675736961451248e-05;  // nearest double to 1/44100
constexpr double kFullScale = 32767.0;
constexpr int32_t kFullScaleInt = 32767;

static_assert(std::atomic<double>::is_always_lock_free);

// level x 32767, truncated toward zero and kept in 16 bits. Levels above 1 do not fit and keep
// their low bits; a value outside the integer range (or NaN) becomes 0 rather than undefined.
int16_t AmplitudeFromLevel(double level) {
  const double scaled = level * kFullScale;
  if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return 0;
  return static_cast<int16_t>(static_cast<int32_t>(scaled));
}

// Table positions per sample. A frequency of 44100 Hz or more would step a whole table or
// more; reducing the step keeps a single wrap enough, so the table is never read outside.
double StepFor(double frequency) {
  const double step = (frequency * 1024.0) * kOneOverSampleRate;
  return step >= 1024.0 ? std::fmod(step, 1024.0) : step;
}

// Loud settings (tone + noise/2 past 1) reach full scale and stay there, never wrapping.
inline int16_t Saturated(int32_t sum) {
  return static_cast<int16_t>(std::clamp(sum, -32768, 32767));
}

[[noreturn, gnu::cold, gnu::noinline]] void StopOnNegativePhase(const char* message) {
  std::fputs(message, stdout);
  platform::ExitProcess(1);
}

}  // namespace

ToneGenerator::ToneGenerator()
    : runStart(std::make_unique<SynthState>()), seekTo(std::make_unique<SynthState>()) {
  for (int32_t i = 0; i < kTableSize; ++i) {
    sineTable[i] = static_cast<int16_t>(std::sin(i * kTwoPi * kOneOverTableSize) * kFullScale);
  }
}

void ToneGenerator::SetParameters(double leftHz, double rightHz, double toneLevel,
                                  double noiseLevel) {
  const int16_t tone = AmplitudeFromLevel(toneLevel);
  const int16_t noiseScale = AmplitudeFromLevel(noiseLevel);
  {
    std::lock_guard lock(mixLock);
    if (pendingMixOn) {
      pendingMixOn = false;
      mixSequence.fetch_add(1, std::memory_order_release);
    }
  }
  std::lock_guard lock(parameterWriteLock);
  const uint32_t sequence = parameterSequence.load(std::memory_order_relaxed);
  parameterSequence.store(sequence + 1, std::memory_order_relaxed);
  // Release stores: a reader that sees any new field also sees the odd sequence before it.
  leftFrequency.store(leftHz, std::memory_order_release);
  rightFrequency.store(rightHz, std::memory_order_release);
  shownLeft.store(leftHz, std::memory_order_release);
  shownRight.store(rightHz, std::memory_order_release);
  toneAmplitude.store(tone, std::memory_order_release);
  noiseAmplitude.store(noiseScale, std::memory_order_release);
  parameterSequence.store(sequence + 2, std::memory_order_release);
}

void ToneGenerator::SetMix(const MixParameters& mix) {
  for (int32_t i = 0; i < mix.voiceCount && i < kMaxVoices; ++i) {
    wave_tables::Prepare(mix.voices[i].wave);
  }
  // The queries describe the first voice; the fast path's set is left as it is.
  const VoiceParameters first = mix.voiceCount > 0 ? mix.voices[0] : VoiceParameters{};
  {
    std::lock_guard lock(parameterWriteLock);
    shownLeft.store(first.carrierHz + first.beatHz * 0.5, std::memory_order_release);
    shownRight.store(first.carrierHz - first.beatHz * 0.5, std::memory_order_release);
  }
  std::lock_guard lock(mixLock);
  pendingMix = mix;
  pendingMixOn = true;
  mixSequence.fetch_add(1, std::memory_order_release);
}

bool ToneGenerator::TakeMix() {
  if (mixSequence.load(std::memory_order_acquire) == seenMixSequence) return mixOn;
  std::unique_lock lock(mixLock, std::try_to_lock);
  if (!lock.owns_lock()) return mixOn;  // a writer is under way: keep the set in force
  seenMixSequence = mixSequence.load(std::memory_order_relaxed);
  const bool wasOn = std::exchange(mixOn, pendingMixOn);
  if (!mixOn) {
    if (wasOn) {
      audio.leftPhase = bank.Voice0Phase(0) * kTableSize;
      audio.rightPhase = bank.Voice0Phase(1) * kTableSize;
    }
    return false;
  }
  if (!wasOn) {
    if (!coloursSeeded) {
      // Derived from the walk's seed, so that a seeded render repeats.
      bank.SeedColours(noise.seed * 2654435761u + 1u);
      coloursSeeded = true;
    }
    // The plain path's sound carries on unbroken into the bank's first voice and brown bed.
    TakeParameters(audio);
    bank.Continue(audio.leftPhase / kTableSize, audio.rightPhase / kTableSize,
                  audio.leftFrequency != 0.0 ? audio.toneAmplitude : 0, audio.noiseAmplitude);
  }
  bank.Take(pendingMix);
  return true;
}

double ToneGenerator::LeftFrequency() const {
  return shownLeft.load(std::memory_order_acquire);
}

double ToneGenerator::RightFrequency() const {
  return shownRight.load(std::memory_order_acquire);
}

double ToneGenerator::BeatFrequency() const {
  std::lock_guard lock(parameterWriteLock);
  return shownLeft.load(std::memory_order_relaxed) - shownRight.load(std::memory_order_relaxed);
}

// Runs every frame: a relaxed load, since an acquire load here would keep the compiler from
// holding the oscillator state in registers across frames.
inline void ToneGenerator::TakeParameters(AudioState& state) {
  if (parameterSequence.load(std::memory_order_relaxed) != state.seenSequence) {
    state = WithPublishedParameters(state);
  }
}

ToneGenerator::AudioState ToneGenerator::WithPublishedParameters(AudioState state) {
  const uint32_t sequence = parameterSequence.load(std::memory_order_acquire);
  // A write under way: keep the set in force for this frame (never wait here).
  if ((sequence & 1) != 0) return state;
  double left = leftFrequency.load(std::memory_order_acquire);
  double right = rightFrequency.load(std::memory_order_acquire);
  const int16_t tone = toneAmplitude.load(std::memory_order_acquire);
  const int16_t noiseScale = noiseAmplitude.load(std::memory_order_acquire);
  if (parameterSequence.load(std::memory_order_relaxed) != sequence) return state;
  state.seenSequence = sequence;

  // A frequency that is not a number (or infinite) has no phase step: it is silent like 0.
  if (!std::isfinite(left)) left = 0.0;
  if (!std::isfinite(right)) right = 0.0;
  // A step is computed when the frequency this thread uses changes to a non-zero value (a zero
  // frequency keeps the old step unused). Comparing against the frequency in use, rather than
  // the one last handed in, keeps a set that replaced another unseen from missing its step.
  if (left != state.leftFrequency) {
    state.leftFrequency = left;
    if (left != 0.0) state.leftStep = StepFor(left);
  }
  if (right != state.rightFrequency) {
    state.rightFrequency = right;
    if (right != 0.0) state.rightStep = StepFor(right);
  }
  if (tone != state.toneAmplitude) {
    state.toneAmplitude = tone;
    for (int32_t i = 0; i < kTableSize; ++i) {
      toneTable[i] = static_cast<int16_t>(sineTable[i] * state.toneAmplitude / kFullScaleInt);
    }
  }
  state.noiseAmplitude = noiseScale;
  return state;
}

namespace {

// One ear: the entry of `table` at the phase before this call's advance, no interpolation.
// A zero frequency silences the ear and holds its phase.
inline int32_t NextSample(const int16_t* table, double frequency, double step, double& phase,
                          const char* negativePhaseMessage) {
  if (frequency == 0.0) return 0;
  const int32_t sample = table[static_cast<int32_t>(phase)];
  phase += step;
  if (phase >= 1024.0) phase -= 1024.0;
  if (phase < 0.0) StopOnNegativePhase(negativePhaseMessage);
  return sample;
}

constexpr const char* kLeftNegativePhase = "error, phaseL is -ve! Exiting...\n";
constexpr const char* kRightNegativePhase = "error, phaseR is -ve! Exiting...\n";

}  // namespace

// One frame: noise first, then the left ear, then the right. Each ear's tone part is
// (sample x toneAmplitude) / 32767, read from toneTable.
inline void ToneGenerator::MixFrame(AudioState& state, BrownNoise& source, int16_t* frame) const {
  const int32_t noiseValue = static_cast<int32_t>(source.Next() * 32767.0f);
  const int32_t noisePart = noiseValue * state.noiseAmplitude / kFullScaleInt;
  const int32_t left = NextSample(toneTable, state.leftFrequency, state.leftStep, state.leftPhase,
                                  kLeftNegativePhase);
  const int32_t right = NextSample(toneTable, state.rightFrequency, state.rightStep,
                                   state.rightPhase, kRightNegativePhase);
  frame[0] = Saturated(left + noisePart);
  frame[1] = Saturated(right + noisePart);
}

void ToneGenerator::MixFrames(int16_t* out, size_t frames) {
  AudioState state = audio;
  BrownNoise source = noise;
  for (size_t k = 0; k < frames; ++k) {
    TakeParameters(state);
    MixFrame(state, source, out + 2 * k);
  }
  audio = state;
  noise = source;
}

namespace {

constexpr size_t kPassFrames = ToneGenerator::kBlockFrames;

// The serial part of `frames` frames: the noise draws and both ears' table reads (for
// non-negative steps, so the phases never go negative and need no check). The walk and the
// two phase accumulators are three independent chains that overlap within one loop.
template <bool kLeft, bool kRight>
void ChainPass(BrownNoise& source, const int16_t* table, double leftStep, double& leftPhase,
               double rightStep, double& rightPhase, float* drawn, int32_t* left, int32_t* right,
               size_t frames) {
  // Local copies: the output arrays could alias the originals, which would send each chain
  // through memory.
  BrownNoise noise = source;
  double l = leftPhase;
  double r = rightPhase;
  for (size_t k = 0; k < frames; ++k) {
    drawn[k] = noise.Next();
    if constexpr (kLeft) {
      left[k] = table[static_cast<int32_t>(l)];
      l += leftStep;
      if (l >= 1024.0) l -= 1024.0;
    } else {
      left[k] = 0;
    }
    if constexpr (kRight) {
      right[k] = table[static_cast<int32_t>(r)];
      r += rightStep;
      if (r >= 1024.0) r -= 1024.0;
    } else {
      right[k] = 0;
    }
  }
  source = noise;
  leftPhase = l;
  rightPhase = r;
}

// x / 32767 truncated toward zero, for |x| < 2^30 - 1, without a division or a 32-bit
// multiply, both of which the baseline vector unit lacks.
inline int32_t DivideByFullScale(int32_t x) {
  const int32_t sign = x >> 31;
  const uint32_t magnitude = static_cast<uint32_t>((x ^ sign) - sign);
  const uint32_t quotient = (magnitude + (magnitude >> 15) + 1) >> 15;
  return (static_cast<int32_t>(quotient) ^ sign) - sign;
}

// Noise parts and the sums, independent per frame, so they vectorise. A draw is within
// [-0.5, 0.5], so its value and the amplitude both fit in 16 bits and their product in 30.
// Only loud sets can pass full scale; the others skip the clamp, which costs the loop a sixth
// of its speed, and give the same values without it.
template <bool kSaturate>
[[gnu::always_inline]] inline void SumPassBody(const float* drawn, int16_t noiseAmplitude,
                                               const int32_t* left, const int32_t* right,
                                               int16_t* out, size_t frames) {
  for (size_t k = 0; k < frames; ++k) {
    const auto value = static_cast<int16_t>(static_cast<int32_t>(drawn[k] * 32767.0f));
    const int32_t noisePart = DivideByFullScale(int32_t{value} * noiseAmplitude);
    if constexpr (kSaturate) {
      out[2 * k] = Saturated(left[k] + noisePart);
      out[2 * k + 1] = Saturated(right[k] + noisePart);
    } else {
      out[2 * k] = static_cast<int16_t>(left[k] + noisePart);
      out[2 * k + 1] = static_cast<int16_t>(right[k] + noisePart);
    }
  }
}

template <bool kSaturate>
void SumPass(const float* drawn, int16_t noiseAmplitude, const int32_t* left, const int32_t* right,
             int16_t* out, size_t frames) {
  SumPassBody<kSaturate>(drawn, noiseAmplitude, left, right, out, frames);
}

template <bool kSaturate>
PULSEWELL_WIDE_VECTORS void WideSumPass(const float* drawn, int16_t noiseAmplitude,
                                        const int32_t* left, const int32_t* right, int16_t* out,
                                        size_t frames) {
  SumPassBody<kSaturate>(drawn, noiseAmplitude, left, right, out, frames);
}

// Whether a tone of `toneAmplitude` plus noise of `noiseAmplitude` can pass full scale: a
// noise part is at most half its amplitude (rounded up).
bool CanPassFullScale(int32_t toneAmplitude, int32_t noiseAmplitude) {
  return std::abs(toneAmplitude) + std::abs(noiseAmplitude) / 2 + 1 > kFullScaleInt;
}

}  // namespace

// The same frames as MixFrame gives one by one, in passes over short runs of frames: the noise
// walk and the two phase accumulators are serial chains, and running each on its own lets the
// integer parts around them vectorise.
void ToneGenerator::RenderFrames(int16_t* out, size_t frames) {
  if (TakeMix()) {
    bank.Render(noise, out, frames);
    return;
  }
  AudioState state = audio;
  TakeParameters(state);
  // A negative step must stop the process at the frame whose phase goes negative.
  if (state.leftStep < 0.0 || state.rightStep < 0.0) {
    audio = state;
    MixFrames(out, frames);
    return;
  }
  BrownNoise source = noise;
  const bool leftOn = state.leftFrequency != 0.0;
  const bool rightOn = state.rightFrequency != 0.0;
  const auto chain = leftOn ? (rightOn ? ChainPass<true, true> : ChainPass<true, false>)
                            : (rightOn ? ChainPass<false, true> : ChainPass<false, false>);
  const bool saturate = CanPassFullScale(state.toneAmplitude, state.noiseAmplitude);
  const auto sum = HasWideVectors() ? (saturate ? WideSumPass<true> : WideSumPass<false>)
                                    : (saturate ? SumPass<true> : SumPass<false>);
  float drawn[kPassFrames];
  int32_t left[kPassFrames];
  int32_t right[kPassFrames];
  while (frames > 0) {
    const size_t n = std::min(frames, kPassFrames);
    chain(source, toneTable, state.leftStep, state.leftPhase, state.rightStep, state.rightPhase,
          drawn, left, right, n);
    sum(drawn, static_cast<int16_t>(state.noiseAmplitude), left, right, out, n);
    out += 2 * n;
    frames -= n;
  }
  audio = state;
  noise = source;
}

void ToneGenerator::SkipFrames(size_t frames) {
  if (TakeMix()) {
    // The bank's state (easing, gates, colours) moves only by mixing.
    int16_t scratch[2 * kPassFrames];
    for (size_t n = 0; frames > 0; frames -= n) {
      n = std::min(frames, kPassFrames);
      bank.Render(noise, scratch, n);
    }
    return;
  }
  AudioState state = audio;
  TakeParameters(state);
  if (state.leftStep < 0.0 || state.rightStep < 0.0) {
    audio = state;
    int16_t scratch[2 * kPassFrames];
    for (size_t n = 0; frames > 0; frames -= n) {
      n = std::min(frames, kPassFrames);
      MixFrames(scratch, n);
    }
    return;
  }
  // The noise walk and each ear's phase, as ChainPass advances them.
  BrownNoise source = noise;
  const bool leftOn = state.leftFrequency != 0.0;
  const bool rightOn = state.rightFrequency != 0.0;
  double l = state.leftPhase;
  double r = state.rightPhase;
  for (size_t k = 0; k < frames; ++k) {
    source.Next();
    if (leftOn) {
      l += state.leftStep;
      if (l >= 1024.0) l -= 1024.0;
    }
    if (rightOn) {
      r += state.rightStep;
      if (r >= 1024.0) r -= 1024.0;
    }
  }
  state.leftPhase = l;
  state.rightPhase = r;
  audio = state;
  noise = source;
}

void ToneGenerator::Start() {
  running.store(1, std::memory_order_release);
  { std::lock_guard lock(startLock); }
  started.NotifyAll();
  { std::lock_guard lock(stepLock); }
  stepChanged.NotifyAll();
}

void ToneGenerator::StartRun() {
  uint32_t run = 0;
  {
    std::lock_guard lock(stepLock);
    handedIn = 0;
    heardFrames.store(0, std::memory_order_release);
    run = runs.fetch_add(1, std::memory_order_release) + 1;
  }
  {
    std::lock_guard lock(seekLock);
    startedRun = run;
  }
  stepChanged.NotifyAll();
  running.store(1, std::memory_order_release);
  { std::lock_guard lock(startLock); }
  started.NotifyAll();
}

// A Stop right after the Start that woke the wait may have cleared the flag again: only a quit
// ends the audio thread, never a quick pause.
bool ToneGenerator::WaitUntilRunning() {
  std::unique_lock lock(startLock);
  started.Wait(lock, [this] { return IsRunning(); });
  return !platform::QuitRequested();
}

void ToneGenerator::Stop() {
  running.store(0, std::memory_order_release);
  { std::lock_guard lock(stepLock); }
  stepChanged.NotifyAll();
}

bool ToneGenerator::IsRunning() const {
  return running.load(std::memory_order_acquire) != 0;
}

void ToneGenerator::SetMasterVolume(uint16_t volume) {
  std::lock_guard lock(outletLock);
  if ((masterVolume.load(std::memory_order_relaxed) & 0xFFFF) == volume) return;
  if (outlet != nullptr) {
    masterVolume.store(volume, std::memory_order_release);
    outlet->setVolume(outlet->context, volume);
  } else {
    masterVolume.store(volume | kVolumeChanged, std::memory_order_release);
  }
}

uint16_t ToneGenerator::MasterVolume() const {
  return static_cast<uint16_t>(masterVolume.load(std::memory_order_acquire) & 0xFFFF);
}

std::optional<uint16_t> ToneGenerator::TakeMasterVolumeChange() {
  std::lock_guard lock(outletLock);
  const uint32_t request = masterVolume.fetch_and(~kVolumeChanged, std::memory_order_acq_rel);
  if ((request & kVolumeChanged) == 0) return std::nullopt;
  return static_cast<uint16_t>(request & 0xFFFF);
}

void ToneGenerator::SetDeviceOutlet(const DeviceOutlet* deviceOutlet) {
  std::lock_guard lock(outletLock);
  outlet = deviceOutlet;
  if (outlet == nullptr) return;
  // The device hears the volume in force now, as a first queued buffer would have given it.
  const uint32_t current = masterVolume.fetch_and(~kVolumeChanged, std::memory_order_acq_rel);
  outlet->setVolume(outlet->context, static_cast<uint16_t>(current & 0xFFFF));
}

void ToneGenerator::HoldOutput() {
  std::lock_guard lock(outletLock);
  if (outlet != nullptr && !outputHeld) outlet->pause(outlet->context);
  outputHeld = true;
}

void ToneGenerator::ReleaseOutput() {
  std::lock_guard lock(outletLock);
  if (outlet != nullptr && outputHeld) outlet->restart(outlet->context);
  outputHeld = false;
}

bool ToneGenerator::TakeOutputHeld() {
  std::lock_guard lock(outletLock);
  return std::exchange(outputHeld, false);
}

void ToneGenerator::SetRunClock(const RunClock* runClock) {
  clock.store(runClock, std::memory_order_release);
}

void ToneGenerator::HandInStep(int32_t step) {
  {
    std::lock_guard lock(stepLock);
    handedIn = step;
  }
  stepChanged.NotifyAll();
}

int64_t ToneGenerator::HeardFrames() const {
  return heardFrames.load(std::memory_order_acquire);
}

void ToneGenerator::NoteHeard(uint32_t run, int64_t endFrame) {
  {
    std::lock_guard lock(stepLock);
    if (run != runs.load(std::memory_order_acquire)) return;
    heardFrames.store(endFrame, std::memory_order_release);
  }
  if (const RunClock* runClock = clock.load(std::memory_order_acquire)) {
    runClock->onHeard(runClock->context);
  }
}

bool ToneGenerator::AwaitHandIn(int32_t step) {
  std::unique_lock lock(stepLock);
  return stepChanged.Wait(lock,
                          [&] {
                            return handedIn >= step ||
                                   running.load(std::memory_order_acquire) == 0 ||
                                   runs.load(std::memory_order_acquire) != renderedRun;
                          }) &&
         handedIn >= step && running.load(std::memory_order_acquire) != 0 &&
         runs.load(std::memory_order_acquire) == renderedRun;
}

size_t ToneGenerator::RenderWhileRunning(int16_t* out, size_t frames) {
  size_t done = 0;
  endedAtStep = false;
  const RunClock* const runClock = clock.load(std::memory_order_acquire);
  while (done < frames && running.load(std::memory_order_acquire) != 0 &&
         runs.load(std::memory_order_acquire) == renderedRun) {
    if (awaitedStep >= 0) {
      if (!AwaitHandIn(awaitedStep)) break;
      awaitedStep = -1;
    }
    size_t n = std::min(frames - done, kBlockFrames);
    if (runClock != nullptr) {
      n = std::min<size_t>(n, kStepFrames - static_cast<size_t>(runFrame % kStepFrames));
    }
    RenderFrames(out + 2 * done, n);
    done += n;
    runFrame += static_cast<int64_t>(n);
    if (runClock != nullptr && runFrame % kStepFrames == 0) {
      // The buffer ends here, so that the device reports this frame as played.
      awaitedStep = static_cast<int32_t>(runFrame / kStepFrames);
      endedAtStep = true;
      // Under stepLock, so that a seek's run never hears of a step of the run before it.
      std::lock_guard lock(stepLock);
      if (runs.load(std::memory_order_acquire) == renderedRun) {
        runClock->onStepRendered(runClock->context, awaitedStep);
      }
      break;
    }
  }
  return done;
}

void ToneGenerator::SetRunEnvelope(const platform::MixEnvelope& envelope) {
  std::lock_guard lock(mixLock);
  runEnvelope = envelope;
}

platform::MixEnvelope ToneGenerator::RunEnvelope() const {
  std::lock_guard lock(mixLock);
  return runEnvelope;
}

bool ToneGenerator::TakeRunStart() {
  const uint32_t run = runs.load(std::memory_order_acquire);
  if (std::exchange(renderedRun, run) == run) return false;
  runFrame = 0;
  awaitedStep = -1;
  std::lock_guard lock(seekLock);
  seekCut = seekRun == run;
  if (seekCut) {
    LoadState(*seekTo);
    runFrame = seekFrame;
  } else {
    runStart->audio = audio;
    runStart->noise = noise;
    runStart->bank = bank;
    runStart->mixOn = mixOn;
    runStart->coloursSeeded = coloursSeeded;
    runStartRun = run;
    runStartTaken.NotifyAll();
  }
  return true;
}

bool ToneGenerator::TakeSeekCut() {
  return std::exchange(seekCut, false);
}

namespace {

// Never a parameter sequence in force (those are even), nor a tone amplitude (16 bits): a
// loaded state takes the published set afresh and rebuilds its tone table from it.
constexpr uint32_t kUnseenSequence = 1;
constexpr int32_t kUnbuiltAmplitude = INT32_MIN;

}  // namespace

void ToneGenerator::LoadState(const SynthState& state) {
  audio = state.audio;
  noise = state.noise;
  bank = state.bank;
  mixOn = state.mixOn;
  coloursSeeded = state.coloursSeeded;
  audio.seenSequence = kUnseenSequence;
  audio.toneAmplitude = kUnbuiltAmplitude;
}

ToneGenerator::SynthState ToneGenerator::SavedState() const {
  SynthState state;
  state.audio = audio;
  state.noise = noise;
  state.bank = bank;
  state.mixOn = mixOn;
  state.coloursSeeded = coloursSeeded;
  return state;
}

bool ToneGenerator::RunStartState(SynthState& state, uint32_t ms) {
  std::unique_lock lock(seekLock);
  if (!runStartTaken.WaitFor(lock, ms,
                             [&] {
                               return (startedRun != 0 && runStartRun == startedRun) ||
                                      platform::QuitRequested();
                             }) ||
      platform::QuitRequested()) {
    return false;
  }
  state = *runStart;
  return true;
}

void ToneGenerator::SeekRun(const SynthState& state, int64_t frame, int32_t step) {
  {
    std::lock_guard lock(stepLock);
    std::lock_guard seek(seekLock);
    *seekTo = state;
    seekFrame = frame;
    handedIn = step;
    heardFrames.store(frame, std::memory_order_release);
    seekRun = runs.fetch_add(1, std::memory_order_release) + 1;
    // The step reached, as the clock hears of it, before any report of the new run.
    if (const RunClock* runClock = clock.load(std::memory_order_acquire)) {
      runClock->onStepRendered(runClock->context, step);
    }
  }
  stepChanged.NotifyAll();
  { std::lock_guard lock(startLock); }
  started.NotifyAll();
}

}  // namespace pulsewell
