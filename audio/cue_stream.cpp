#include "audio/cue_stream.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/cue_loop.h"
#include "platform/wave/wave_mixer.h"

namespace pulsewell {

namespace {

constexpr uint32_t kHeaderSize = sizeof(platform::WAVEHDR);
// Frames ahead of the renderer's pull that must be queued too: the mixer reads a little past
// what it mixes, and a queue that ran dry there would make the pull wait for a completion.
constexpr uint64_t kAwaitMargin = 64;

// value x 32768, rounded half away from zero as lround does, kept in 16 bits. Adding 0.5 to a
// float times 2^15 in double cannot carry it past the wrong integer, so truncation gives
// lround's result without its library call, which cost a fifth of a streamed bed's decoding.
// Infinities and NaN saturate (NaN to the bottom, as lround's result did).
int16_t ToSample(float value) {
  const double scaled = static_cast<double>(value) * 32768.0;
  if (!(scaled > -32768.5)) return -32768;
  if (scaled >= 32767.5) return 32767;
  return static_cast<int16_t>(static_cast<int32_t>(scaled + (scaled < 0.0 ? -0.5 : 0.5)));
}

// The loop's frames at the mixer's rate: straight through at 44.1 kHz, through libsoxr
// otherwise (one converter over the whole sequence, so the joins stay seamless).
class RateStage {
 public:
  ~RateStage() {
    if (converter != nullptr) soxr_delete(converter);
  }

  bool Open(CueLoop& source, std::string& reason) {
    loop = &source;
    if (source.Rate() == static_cast<int>(platform::kMixerRate)) return true;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    converter =
        soxr_create(source.Rate(), platform::kMixerRate, 2, &error, &io, &quality, &runtime);
    if (converter == nullptr) {
      reason = std::string("the rate converter refused it: ") + (error ? error : "unknown");
      return false;
    }
    input.resize(kCueStreamBufferFrames * 2);
    return true;
  }

  // Up to `frames` frames at the mixer's rate; 0 at the end, -1 on an error.
  int64_t Read(float* out, size_t frames, std::string& reason) {
    if (converter == nullptr) return loop->Read(out, frames, reason);
    size_t made = 0;
    while (made < frames && !drained) {
      if (inputAt == inputFrames && !inputEnded) {
        const int64_t got = loop->Read(input.data(), kCueStreamBufferFrames, reason);
        if (got < 0) return -1;
        inputAt = 0;
        inputFrames = static_cast<size_t>(got);
        inputEnded = got == 0;
      }
      size_t used = 0;
      size_t produced = 0;
      const float* in = inputEnded ? nullptr : input.data() + inputAt * 2;
      const soxr_error_t error = soxr_process(converter, in, inputFrames - inputAt, &used,
                                              out + made * 2, frames - made, &produced);
      if (error != nullptr) {
        reason = std::string("the rate converter failed: ") + error;
        return -1;
      }
      inputAt += used;
      made += produced;
      if (inputEnded && produced == 0) drained = true;
    }
    return static_cast<int64_t>(made);
  }

 private:
  CueLoop* loop = nullptr;
  soxr_t converter = nullptr;
  std::vector<float> input;
  size_t inputAt = 0;
  size_t inputFrames = 0;
  bool inputEnded = false;
  bool drained = false;
};

}  // namespace

platform::WAVEFORMATEX CueStreamFormat() {
  platform::WAVEFORMATEX format = {};
  format.wFormatTag = platform::WAVE_FORMAT_PCM;
  format.nChannels = platform::kMixerChannels;
  format.nSamplesPerSec = platform::kMixerRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = platform::kMixerRate * 4;
  return format;
}

CueStream::CueStream(CueStreamPlan given)
    : plan(std::move(given)), samples(kCueStreamBufferFrames * 2 * kCueStreamBuffers) {
  for (int i = 0; i < kCueStreamBuffers; ++i) {
    headers[i].lpData = reinterpret_cast<char*>(samples.data() + i * kCueStreamBufferFrames * 2);
    headers[i].dwBufferLength = 0;
    free.push_back(&headers[i]);
  }
}

CueStream::~CueStream() = default;

bool CueStream::Begin(const std::shared_ptr<CueStream>& self, platform::HWAVEOUT device) {
  self->device = device;
  for (platform::WAVEHDR& header : self->headers) {
    header.dwBufferLength = kCueStreamBufferFrames * 4;
    platform::waveOutPrepareHeader(device, &header, kHeaderSize);
  }
  auto* keep = new std::shared_ptr<CueStream>(self);
  self->thread = platform::CreateThread(&DecodeThreadProc, keep, nullptr);
  if (self->thread != nullptr) return true;
  delete keep;
  return false;
}

uint32_t CueStream::DecodeThreadProc(void* argument) {
  std::unique_ptr<std::shared_ptr<CueStream>> keep(
      static_cast<std::shared_ptr<CueStream>*>(argument));
  (*keep)->Decode();
  return 0;
}

void CueStream::Stop() {
  std::lock_guard guard(mutex);
  stopped = true;
  changed.NotifyAll();
}

bool CueStream::Join(uint32_t ms) {
  if (thread == nullptr) return true;
  const bool joined = platform::JoinThreadWithin(thread, ms);
  thread = nullptr;
  return joined;
}

void CueStream::AwaitAhead(size_t frames) {
  std::unique_lock lock(mutex);
  const uint64_t target = awaited + frames;
  awaited = target;
  for (;;) {
    const uint64_t before = written;
    const auto ready = [&] { return stopped || ended || written >= target + kAwaitMargin; };
    if (changed.WaitFor(lock, kCueStallMs, ready) || platform::QuitRequested()) return;
    if (written == before) break;  // not a frame in all that time
  }
  failure = "cue sample '" + plan.path + "' stopped: its disk has not answered for " +
            std::to_string(kCueStallMs / 1000) + " s";
  ended = true;
}

uint64_t CueStream::FramesQueued() const {
  std::lock_guard guard(mutex);
  return written;
}

std::string CueStream::Failure() const {
  std::lock_guard guard(mutex);
  return failure;
}

void CueStream::OnBufferDone(platform::HWAVEOUT, uint32_t message, uintptr_t instance,
                             uintptr_t param1, uintptr_t) {
  if (message != platform::WOM_DONE || instance == 0 || param1 == 0) return;
  CueStream& stream = *reinterpret_cast<CueStream*>(instance);
  std::lock_guard guard(stream.mutex);
  stream.free.push_back(reinterpret_cast<platform::WAVEHDR*>(param1));
  stream.changed.NotifyAll();
}

platform::WAVEHDR* CueStream::NextFreeBuffer() {
  std::unique_lock lock(mutex);
  if (!changed.Wait(lock, [&] { return stopped || !free.empty(); }) || stopped) return nullptr;
  platform::WAVEHDR* header = free.back();
  free.pop_back();
  return header;
}

bool CueStream::Queue(platform::WAVEHDR* header, size_t frames, bool last) {
  std::lock_guard guard(mutex);
  if (stopped) return false;
  if (frames > 0) {
    header->dwBufferLength = static_cast<uint32_t>(frames * 4);
    if (platform::waveOutWrite(device, header, kHeaderSize) == platform::MMSYSERR_NOERROR) {
      written += frames;
    } else {
      // The output is going away (the layer shuts down): decoding on would only spin.
      free.push_back(header);
      last = true;
    }
  } else {
    free.push_back(header);
  }
  if (last) ended = true;
  changed.NotifyAll();
  return !last;
}

void CueStream::Fail(std::string reason) {
  std::lock_guard guard(mutex);
  failure = "cue sample '" + plan.path + "' stopped: " + std::move(reason);
  ended = true;
  changed.NotifyAll();
}

void CueStream::Decode() {
  CueLoop loop;
  RateStage rate;
  std::string reason;
  if (!loop.Open(plan.file, plan.loops, plan.crossfadeSeconds, reason) ||
      !rate.Open(loop, reason)) {
    Fail(reason);
    return;
  }
  std::vector<float> mixed(kCueStreamBufferFrames * 2);
  // A seek: what the cue would have played by then is decoded and dropped, so that it goes on
  // frame for frame (loops and crossfades included).
  for (uint64_t skip = plan.skipFrames; skip > 0;) {
    {
      std::lock_guard guard(mutex);
      if (stopped) return;
    }
    const int64_t got =
        rate.Read(mixed.data(),
                  static_cast<size_t>(std::min<uint64_t>(skip, kCueStreamBufferFrames)), reason);
    if (got < 0) {
      Fail(reason);
      return;
    }
    if (got == 0) {
      std::lock_guard guard(mutex);
      ended = true;  // over before the place sought
      changed.NotifyAll();
      return;
    }
    skip -= static_cast<uint64_t>(got);
  }
  for (;;) {
    platform::WAVEHDR* header = NextFreeBuffer();
    if (header == nullptr) return;
    size_t frames = 0;
    bool last = false;
    while (frames < kCueStreamBufferFrames && !last) {
      const int64_t got =
          rate.Read(mixed.data() + frames * 2, kCueStreamBufferFrames - frames, reason);
      if (got < 0) {
        // The reason before the end: whoever sees the stream ended must find why it did.
        {
          std::lock_guard guard(mutex);
          failure = "cue sample '" + plan.path + "' stopped: " + reason;
        }
        Queue(header, frames, true);
        return;
      }
      frames += static_cast<size_t>(got);
      last = got == 0;
    }
    auto* out = reinterpret_cast<int16_t*>(header->lpData);
    for (size_t i = 0; i < frames * 2; ++i) out[i] = ToSample(mixed[i]);
    if (!Queue(header, frames, last)) return;
  }
}

}  // namespace pulsewell
