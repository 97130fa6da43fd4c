#include "tools/render/session_renderer.h"

#include <atomic>
#include <vector>

#include "audio/cue_bank.h"
#include "audio/tone_generator.h"
#include "platform/wave/wave.h"
#include "platform/wave/wave_mixer.h"
#include "player/sequence_player.h"
#include "presets/preset_catalogue.h"

namespace pulsewell::render {

namespace {

constexpr int32_t kStepMs = 500;

// The tone stream's format: 44.1 kHz, 16-bit, stereo.
constexpr platform::WAVEFORMATEX kToneFormat = {
    platform::WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};

// The wave device that carries the generator's frames into the mixer, one step at a time.
class ToneDevice {
 public:
  ToneDevice() = default;
  ToneDevice(const ToneDevice&) = delete;
  ToneDevice& operator=(const ToneDevice&) = delete;
  ~ToneDevice() { Close(); }

  bool Open(std::string& error) {
    const platform::MMRESULT result =
        platform::waveOutOpen(&device, platform::WAVE_MAPPER, &kToneFormat, OnDone,
                              reinterpret_cast<uintptr_t>(&finished), platform::CALLBACK_FUNCTION);
    if (result != platform::MMSYSERR_NOERROR) {
      device = nullptr;
      error = "cannot open the mixer (" + std::to_string(result) + ")";
      const std::string reason = platform::LastWaveOutputError();
      if (!reason.empty()) error += ": " + reason;
      return false;
    }
    header.lpData = reinterpret_cast<char*>(frames.data());
    header.dwBufferLength = static_cast<uint32_t>(frames.size() * sizeof(int16_t));
    platform::waveOutPrepareHeader(device, &header, sizeof header);
    return true;
  }

  int16_t* Frames() { return frames.data(); }

  // Queues the step's frames at `volume` on both channels, as the tone stream applies the
  // master volume.
  void Queue(uint16_t volume) {
    platform::waveOutSetVolume(device, volume | static_cast<uint32_t>(volume) << 16);
    platform::waveOutWrite(device, &header, sizeof header);
  }

  // Buffers handed back so far; the step's buffer must be back once its frames are pulled.
  int64_t Finished() const { return finished.load(std::memory_order_acquire); }

 private:
  static void OnDone(platform::HWAVEOUT, uint32_t message, uintptr_t instance, uintptr_t,
                     uintptr_t) {
    if (message == platform::WOM_DONE) {
      reinterpret_cast<std::atomic<int64_t>*>(instance)->fetch_add(1, std::memory_order_release);
    }
  }

  void Close() {
    if (device == nullptr) return;
    platform::waveOutReset(device);
    platform::waveOutUnprepareHeader(device, &header, sizeof header);
    platform::waveOutClose(device);
    device = nullptr;
  }

  platform::HWAVEOUT device = nullptr;
  std::vector<int16_t> frames = std::vector<int16_t>(kFramesPerStep * 2);
  platform::WAVEHDR header = {};
  std::atomic<int64_t> finished{0};
};

}  // namespace

int64_t SessionFrames(int presetIndex) {
  return static_cast<int64_t>(kPresetCatalogue[presetIndex].durationSeconds) * kSampleRate;
}

bool RenderSession(const SessionSettings& settings, const FrameSink& sink, std::string& error) {
  platform::UseManualMixer();
  bool completed = false;
  {
    ToneGenerator generator;
    CueBank cues;
    SequencePlayer player(generator, cues, settings.sampleDirectory);
    player.SelectPreset(settings.presetIndex);
    if (!player.CueWarning().empty() && settings.reportWarning) {
      settings.reportWarning(player.CueWarning());
    }
    player.SetVolume(settings.volumePercent);
    generator.noise.seed = settings.seed;

    ToneDevice tone;
    if (tone.Open(error)) {
      std::vector<int16_t> mixed(kFramesPerStep * 2);
      const int32_t durationMs = kPresetCatalogue[settings.presetIndex].durationSeconds * 1000;
      player.BeginRun();
      completed = true;
      for (int32_t t = 0; t < durationMs && completed; t += kStepMs) {
        player.Step(t);
        generator.RenderFrames(tone.Frames(), kFramesPerStep);
        tone.Queue(generator.MasterVolume());
        platform::PullMixer(mixed.data(), kFramesPerStep);
        if (tone.Finished() != t / kStepMs + 1) {
          error = "the mixer held back part of a step";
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
