#include "player/session_render.h"

#include <algorithm>
#include <vector>

#include "audio/cue_bank.h"
#include "audio/tone_device.h"
#include "audio/tone_generator.h"
#include "platform/wave/wave.h"
#include "platform/wave/wave_mixer.h"
#include "player/step_push.h"
#include "player/timeline_stepper.h"

namespace pulsewell {

namespace {

// Carries the generator's frames into the mixer, one step in one buffer.
class StepOutput {
 public:
  StepOutput() {
    header.lpData = reinterpret_cast<char*>(frames.data());
    header.dwBufferLength = static_cast<uint32_t>(frames.size() * sizeof(int16_t));
  }
  StepOutput(const StepOutput&) = delete;
  StepOutput& operator=(const StepOutput&) = delete;
  ~StepOutput() {
    platform::WAVEHDR* const headers[] = {&header};
    device.Close(headers);
  }

  bool Open(std::string& error) {
    const platform::MMRESULT result = device.Open();
    if (result == platform::MMSYSERR_NOERROR) return true;
    error = "cannot open the mixer (" + std::to_string(result) + ")";
    const std::string reason = platform::LastWaveOutputError();
    if (!reason.empty()) error += ": " + reason;
    return false;
  }

  int16_t* Frames() { return frames.data(); }

  // Queues the step's frames, with the master volume when it changed, as the tone stream does.
  void Queue(ToneGenerator& generator) {
    device.Queue(&header, generator.TakeMasterVolumeChange());
  }

  void SetEnvelope(const platform::MixEnvelope& envelope) { device.SetEnvelope(envelope); }

  // The step's buffer must be back once its frames are pulled.
  bool BufferReturned() const { return device.FreeBuffers() == 1; }

 private:
  ToneDevice device{1};
  std::vector<int16_t> frames = std::vector<int16_t>(kFramesPerStep * 2);
  platform::WAVEHDR header = {};
};

}  // namespace

int64_t SessionFrames(const Preset& preset) {
  return preset.durationSeconds > 0
             ? static_cast<int64_t>(preset.durationSeconds) * kRenderSampleRate
             : 0;
}

bool RenderSession(const Preset& preset, const RenderSettings& settings, const FrameSink& sink,
                   std::string& error) {
  platform::UseManualMixer();
  bool completed = false;
  {
    ToneGenerator generator;
    CueBank cues;
    const std::string warning = CueLeftOutWarning(preset, cues.LoadCues(preset));
    if (!warning.empty() && settings.reportWarning) settings.reportWarning(warning);
    generator.noise.seed = settings.seed;
    const uint16_t master = MasterVolumeFor(settings.volumePercent);

    StepOutput tone;
    if (tone.Open(error)) {
      tone.SetEnvelope(EnvelopeOf(preset));
      PrepareVoices(preset);
      std::vector<int16_t> mixed(kFramesPerStep * 2);
      TimelineStepper stepper(preset);
      const int64_t total = SessionFrames(preset);
      const int64_t first = std::clamp<int64_t>(settings.firstFrame, 0, total);
      const int64_t end =
          settings.frameCount < 0 ? total : first + std::min(settings.frameCount, total - first);
      completed = true;
      for (int32_t step = 0; step < stepper.StepCount() && completed; ++step) {
        const int64_t stepStart = static_cast<int64_t>(step) * kFramesPerStep;
        if (stepStart >= end) break;
        // A step wholly before the part still runs the devices, so that the tone device's
        // volume and every cue's place in its sample and its loop count are where the whole
        // render has them; only the tone frames are skipped, not mixed.
        const bool before = stepStart + static_cast<int64_t>(kFramesPerStep) <= first;
        PushStep(stepper.At(step), master, generator, cues);
        if (before) {
          generator.SkipFrames(kFramesPerStep);
        } else {
          generator.RenderFrames(tone.Frames(), kFramesPerStep);
        }
        tone.Queue(generator);
        cues.AwaitStreams(kFramesPerStep);  // the render must not depend on decoding's pace
        platform::PullMixer(mixed.data(), kFramesPerStep);
        const std::vector<std::string> failures = cues.TakeStreamFailures();
        if (!tone.BufferReturned()) {
          error = "the mixer held back part of a step";
          completed = false;
        } else if (!failures.empty()) {
          error = failures.front();  // a render without part of a cue is not the preset's
          completed = false;
        } else if (!before) {
          const int64_t from = std::max(first, stepStart) - stepStart;
          const int64_t to =
              std::min(end, stepStart + static_cast<int64_t>(kFramesPerStep)) - stepStart;
          completed = sink(mixed.data() + 2 * from, static_cast<size_t>(to - from));
        }
      }
    }
    cues.CloseAll();
  }
  platform::ShutdownWaveOutput();
  return completed;
}

}  // namespace pulsewell
