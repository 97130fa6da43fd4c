// Small fixtures for the wave layer's tests: PCM formats, tone and ramp buffers, and a
// callback that records what the layer hands back and on which thread.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/system/system.h"
#include "platform/wave/wave.h"
#include "platform/wave/wave_mixer.h"

namespace pulsewell::platform::test {

inline WAVEFORMATEX Pcm(uint32_t rate, uint16_t bits, uint16_t channels) {
  const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * block, block, bits, 0};
}

inline const WAVEFORMATEX kCdFormat = Pcm(44100, 16, 2);

// `frames` frames of a sine per channel (right ignored for mono), amplitude 0..1.
inline std::vector<char> ToneBytes(const WAVEFORMATEX& format, double leftHz, double rightHz,
                                   size_t frames, double amplitude) {
  std::vector<char> bytes(frames * format.nBlockAlign);
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < format.nChannels; ++c) {
      const double hz = c == 0 ? leftHz : rightHz;
      const double v = amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) /
                                            format.nSamplesPerSec);
      char* at = bytes.data() + i * format.nBlockAlign + c * format.wBitsPerSample / 8;
      if (format.wBitsPerSample == 8) {
        *at = static_cast<char>(static_cast<uint8_t>(std::lround(128.0 + 127.0 * v)));
      } else {
        const int16_t s = static_cast<int16_t>(std::lround(32767.0 * v));
        std::memcpy(at, &s, 2);
      }
    }
  }
  return bytes;
}

// Stereo 16-bit frames whose samples are given by value(frame, channel).
template <typename Value>
std::vector<int16_t> StereoFrames(size_t frames, Value value) {
  std::vector<int16_t> samples(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    samples[2 * i] = value(i, 0);
    samples[2 * i + 1] = value(i, 1);
  }
  return samples;
}

inline WAVEHDR Header(void* data, size_t bytes) {
  WAVEHDR header{};
  header.lpData = static_cast<char*>(data);
  header.dwBufferLength = static_cast<uint32_t>(bytes);
  return header;
}

// What a device's callback saw. While requeues > 0 it queues a finished buffer again, or
// instead the followUp header once when one is given.
struct Completions {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<WAVEHDR*> done;
  std::vector<uint32_t> flagsAtDone;
  std::vector<std::thread::id> threads;
  int opens = 0;
  int closes = 0;
  int requeues = 0;
  WAVEHDR* followUp = nullptr;
  int refused = 0;  // re-queues the layer refused (it does while shutting down)

  static void Proc(HWAVEOUT device, uint32_t message, uintptr_t instance, uintptr_t param1,
                   uintptr_t) {
    auto* self = reinterpret_cast<Completions*>(instance);
    std::unique_lock lock(self->mutex);
    if (message == WOM_OPEN) ++self->opens;
    if (message == WOM_CLOSE) ++self->closes;
    if (message != WOM_DONE) return;
    WAVEHDR* header = reinterpret_cast<WAVEHDR*>(param1);
    self->done.push_back(header);
    self->flagsAtDone.push_back(header->dwFlags);
    self->threads.push_back(std::this_thread::get_id());
    const bool again = self->requeues > 0;
    if (again) {
      --self->requeues;
      if (self->followUp != nullptr) {
        header = self->followUp;
        self->followUp = nullptr;
        waveOutPrepareHeader(device, header, sizeof(WAVEHDR));
      }
      // Queued before anyone waiting on `changed` can look, so a waiter sees it done.
      if (waveOutWrite(device, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) ++self->refused;
    }
    lock.unlock();
    self->changed.notify_all();
  }

  size_t DoneCount() {
    std::lock_guard lock(mutex);
    return done.size();
  }
  // Waits (generously bounded, so a fault fails instead of hanging) for `count` completions.
  bool WaitForDone(size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return done.size() >= count; });
  }
};

inline HWAVEOUT Open(const WAVEFORMATEX& format, Completions* completions) {
  HWAVEOUT device = nullptr;
  EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, Completions::Proc,
                        reinterpret_cast<uintptr_t>(completions), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  return device;
}

inline void Queue(HWAVEOUT device, WAVEHDR* header) {
  ASSERT_EQ(waveOutPrepareHeader(device, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(device, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
}

inline std::vector<int16_t> Pull(size_t frames, size_t chunk = 777) {
  std::vector<int16_t> out(frames * 2);
  for (size_t at = 0; at < frames;) {
    const size_t n = std::min(chunk, frames - at);
    EXPECT_EQ(PullMixer(out.data() + at * 2, n), n);
    at += n;
  }
  return out;
}

}  // namespace pulsewell::platform::test
