// The wave output device that carries the tone generator's frames: its format and how a
// buffer is queued on it. The tone stream's ring and the offline renderer both go through it.
//
// Threads: Open, Queue, Break, FreeBuffers and Close on the one thread that feeds the device (the
// audio thread, or the offline renderer's); SetVolume on any thread while the device is open;
// OnDone on the wave layer's notification thread.
// WaitForFreeBuffer on the feeding thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "platform/system/condition.h"
#include "platform/wave/wave.h"
#include "platform/wave/wave_mixer.h"

namespace pulsewell {

// 44.1 kHz, 16-bit, stereo.
inline constexpr platform::WAVEFORMATEX kToneFormat = {
    platform::WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};

class ToneDevice {
 public:
  // Told, on the notification thread, of each buffer the device hands back.
  using DoneHook = void (*)(void* context, platform::WAVEHDR* header);

  // `buffers`: how many buffers the feeder owns; all of them are free at first.
  explicit ToneDevice(int32_t buffers, DoneHook done = nullptr, void* context = nullptr)
      : freeBuffers(buffers), onDone(done), doneContext(context) {}
  ToneDevice(const ToneDevice&) = delete;
  ToneDevice& operator=(const ToneDevice&) = delete;

  // Opens the device on the wave mapper in kToneFormat.
  platform::MMRESULT Open();
  bool IsOpen() const { return device != nullptr; }

  // Hands `header` (its data and length set) to the device, after giving the device `volume`
  // on both halves when there is one; the header is prepared afresh each time.
  void Queue(platform::WAVEHDR* header, std::optional<uint16_t> volume);
  // Gives the device `volume` on both halves at once: the mixer ramps to it within 5 ms. Any
  // thread, while the device is open (the wave layer serialises it with the feeder's calls).
  void SetVolume(uint16_t volume);
  // Pause and restart where the device is (any thread, while it is open); Reset hands every
  // queued buffer back (the feeding thread).
  void Pause();
  void Restart();
  void Reset();
  // The buffers queued from now on start a new sound, which the device fades in after fading
  // out the one queued before.
  void Break();
  // The fades of the whole mix that the next sound (after Break, or the first) follows.
  void SetEnvelope(const platform::MixEnvelope& envelope);

  // Buffers not queued: counted down by Queue, up as the device hands each one back.
  int32_t FreeBuffers() const { return freeBuffers.load(std::memory_order_acquire); }
  // Sleeps until a buffer is free (true) or quit is requested first (false): the feeder wakes
  // once per returned buffer, never to look in vain.
  bool WaitForFreeBuffer();

  // Resets the device, unprepares those of `headers` still prepared and closes it.
  void Close(std::span<platform::WAVEHDR* const> headers);

  // The device's callback; `instance` is the ToneDevice.
  static void OnDone(platform::HWAVEOUT device, uint32_t message, uintptr_t instance,
                     uintptr_t param1, uintptr_t param2);

 private:
  platform::HWAVEOUT device = nullptr;
  std::atomic<int32_t> freeBuffers;
  DoneHook onDone = nullptr;
  void* doneContext = nullptr;
  // OnDone takes returnLock after counting the buffer, so a waiter cannot miss the wake-up.
  std::mutex returnLock;
  platform::Condition returned{returnLock};
};

}  // namespace pulsewell
