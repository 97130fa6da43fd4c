// Internal state of the wave layer: the open devices and the mixer that sums them. One lock
// guards every device and the list; callbacks always run with it released.
//
// Threads: the API functions run on the program's threads; MixRealTime on the sink's thread;
// the notifier delivers completions on its own thread. In manual mode PullMixer mixes and
// delivers on the calling thread.
#pragma once

#include <SDL_audio.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/wave/header_ring.h"
#include "platform/wave/rate_converter.h"
#include "platform/wave/wave.h"
#include "platform/wave/wave_mixer.h"

namespace pulsewell::platform {

namespace wave_detail {

inline constexpr size_t kBlockFrames = 1024;
// The length of an edge fade: 5 ms at the mixer's rate.
inline constexpr uint32_t kFadeFrames = 220;
// The layer's own WAVEHDR flag while queued: the buffer starts a new sound (waveOutBreak).
inline constexpr uint32_t kBreakBefore = 0x80000000u;

// A device volume's 16 bits as a gain in 1/65536; unity (0xFFFF) maps to exactly 65536.
inline int32_t VolumeGain(uint32_t volume16) {
  return static_cast<int32_t>(volume16 + (volume16 >> 15));
}

}  // namespace wave_detail

struct WaveOutDevice {
  WaveOutProc callback = nullptr;
  uintptr_t instance = 0;
  uint16_t blockAlign = 0;
  uint32_t sourceRate = 0;
  SDL_AudioStream* stream = nullptr;  // the device's width and channels to the mixer's
  std::unique_ptr<wave_detail::RateConverter> resampler;  // null at the mixer's rate
  wave_detail::HeaderRing queue;  // written and not yet fully read; front plays
  wave_detail::HeaderRing done;   // finished, WOM_DONE not yet delivered
  uint32_t offset = 0;            // bytes of queue.Front() already read
  uint32_t volume = 0xFFFFFFFFu;
  bool paused = false;
  bool breakNext = false;  // waveOutBreak was called: the next buffer written starts a sound
  bool flushed = true;     // the converter holds no input that a flush would release
  bool closed = false;
  bool delivering = false;  // a thread is running this device's callbacks
  std::thread::id deliverer;
  size_t ready = 0;  // converted frames available in the current mix block
  // Edge fades (edge_fade.h): the step of the fade the device has reached (0 silent), and
  // the volume a fall to volume 0 fades out from.
  uint32_t fade = 0;
  uint32_t fadeVolume = 0;
  // A volume step moves from rampFrom to volume over kFadeFrames; ramp is the step reached.
  uint32_t rampFrom = 0;
  uint32_t ramp = wave_detail::kFadeFrames;
  // Converted frames taken out ahead of the mix for a cut's tail; the device reads them
  // before its converter's.
  std::vector<int16_t> held;
  size_t heldAt = 0;
  size_t heldFrames = 0;
  // The mix envelope (SetMixEnvelope): the one given for the next sound, the one in force
  // and the frame of the sound reached; soundStarts until the first frame of a new sound
  // (its first buffer, or the one after a break) is mixed.
  MixEnvelope nextEnvelope;
  MixEnvelope envelope;
  uint64_t envelopeFrame = 0;
  bool soundStarts = true;
  size_t mixed = 0;  // frames taken in the current mix block
};

namespace wave_detail {

struct Layer {
  std::mutex mutex;
  std::condition_variable changed;  // completions queued, deliveries ended, notifier stop
  std::vector<WaveOutDevice*> devices;
  bool manual = false;
  bool refuseWrites = false;  // while shutting down, so callbacks cannot re-queue
  bool notifierStop = false;
  // A real-time sink found nothing to play and rests; the write or restart that ends the
  // rest clears it and calls WakeSink().
  bool resting = false;
  std::vector<int32_t> sum = std::vector<int32_t>(kBlockFrames * 2);
  std::vector<int16_t> scratch = std::vector<int16_t>(kBlockFrames * 2);
  // Edge fades: on for the real-time sinks, chosen for the manual mixer.
  bool edgeFades = false;
  // The falling tails of cut devices still to be mixed, a ring of kFadeFrames frames.
  std::vector<int32_t> tail = std::vector<int32_t>(kFadeFrames * 2);
  size_t tailAt = 0;
  size_t tailFrames = 0;
  std::vector<int32_t> leftGains = std::vector<int32_t>(kBlockFrames);
  std::vector<int32_t> rightGains = std::vector<int32_t>(kBlockFrames);
  // The device that leads the mix envelope, or null.
  WaveOutDevice* envelopeDevice = nullptr;
};

// Created on first use and never destroyed, so that a program leaving main with devices
// open does not tear it down under the layer's threads.
Layer& TheLayer();

// Both with the lock held.
bool IsOpen(const Layer& layer, HWAVEOUT device);
// Takes up to `frames` converted frames of a device out ahead of the mix into its held
// frames (at most kFadeFrames); returns how many are held.
size_t PeekFrames(Layer& layer, WaveOutDevice& device, size_t frames);
// Mixes up to min(frames, kBlockFrames) frames into out. With stopForCompletion, stops early
// where a device has run out of queued buffers while its completions are still undelivered,
// so that a buffer re-queued by its callback continues without a gap. Returns the frames
// written.
size_t MixBlock(Layer& layer, int16_t* out, size_t frames, bool stopForCompletion);

// Run the callbacks of finished buffers on this thread, releasing the lock around each call;
// `lock` holds layer.mutex on entry and on return.
// DeliverDevice: one device, waiting first while another thread delivers for it. Returns
// false when one of the callbacks closed the device, which is then gone.
bool DeliverDevice(Layer& layer, std::unique_lock<std::mutex>& lock, WaveOutDevice* device);
// Every device, until none has completions pending.
void DeliverAll(Layer& layer, std::unique_lock<std::mutex>& lock);
// Whether some device has completions that no thread is delivering yet.
WaveOutDevice* NextUndelivered(const Layer& layer);

// Real-time sinks: mixes `frames` frames and wakes the notifier for what finished. Returns
// false, and marks the layer resting, when no device has anything left to play (nothing
// queued or converted, or paused): the sink may then stop pulling until WakeSink().
bool MixRealTime(int16_t* out, size_t frames);
// Whether the layer rests (takes the lock).
bool Resting();
// Ends a rest (lock held); returns whether the caller must call WakeSink() once it has
// released the lock.
bool EndRest(Layer& layer);

// Marks every queued buffer done, drops converted sound, then delivers (lock held). The
// device may be gone afterwards if a callback closed it.
void ResetDevice(Layer& layer, std::unique_lock<std::mutex>& lock, WaveOutDevice* device);
// Closes a device whose queue is empty (lock held; released around WOM_CLOSE).
void CloseDevice(Layer& layer, std::unique_lock<std::mutex>& lock, WaveOutDevice* device);

}  // namespace wave_detail
}  // namespace pulsewell::platform
