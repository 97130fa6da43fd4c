#include "tools/render/session_renderer.h"

#include <vector>

#include "audio/cue_bank.h"
#include "audio/tone_device.h"
#include "audio/tone_generator.h"
#include "platform/wave/wave.h"
#include "platform/wave/wave_mixer.h"
#include "player/sequence_player.h"
#include "presets/preset_catalogue.h"
#include "tools/render/render_presets.h"

namespace pulsewell::render {

namespace {

constexpr int32_t kStepMs = 500;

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

  // The step's buffer must be back once its frames are pulled.
  bool BufferReturned() const { return device.FreeBuffers() == 1; }

 private:
  ToneDevice device{1};
  std::vector<int16_t> frames = std::vector<int16_t>(kFramesPerStep * 2);
  platform::WAVEHDR header = {};
};

}  // namespace

int64_t SessionFrames(int presetIndex) {
  return static_cast<int64_t>(RenderShelf().Record(presetIndex).durationSeconds) * kSampleRate;
}

bool RenderSession(const SessionSettings& settings, const FrameSink& sink, std::string& error) {
  platform::UseManualMixer();
  bool completed = false;
  {
    ToneGenerator generator;
    CueBank cues;
    SequencePlayer player(generator, cues, settings.sampleDirectory, &RenderShelf());
    player.SelectPreset(settings.presetIndex);
    if (!player.CueWarning().empty() && settings.reportWarning) {
      settings.reportWarning(player.CueWarning());
    }
    player.SetVolume(settings.volumePercent);
    generator.noise.seed = settings.seed;

    StepOutput tone;
    if (tone.Open(error)) {
      std::vector<int16_t> mixed(kFramesPerStep * 2);
      const int32_t durationMs = RenderShelf().Record(settings.presetIndex).durationSeconds * 1000;
      player.BeginRun();
      completed = true;
      for (int32_t t = 0; t < durationMs && completed; t += kStepMs) {
        player.Step(t);
        generator.RenderFrames(tone.Frames(), kFramesPerStep);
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
        } else {
          completed = sink(mixed.data(), kFramesPerStep);
        }
      }
    }
    cues.CloseAll();
  }
  platform::ShutdownWaveOutput();
  return completed;
}

}  // namespace pulsewell::render
