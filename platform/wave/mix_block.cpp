// The mixing step: feeds each device's queued buffers into its converter only as far as the
// block needs, reads the converted frames, applies the device volume and sums with
// saturation. A buffer counts as finished once its last byte is in the converter.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/vector_unit.h"
#include "platform/wave/edge_fade.h"
#include "platform/wave/wave_debug.h"
#include "platform/wave/wave_layer.h"
#include "platform/wave/wave_mixer.h"

namespace pulsewell::platform::wave_detail {

namespace {

constexpr size_t kMixerFrameBytes = kMixerChannels * sizeof(int16_t);

// Frames the converters hold; moves what the format converter holds into the resampler.
size_t ConvertedFrames(Layer& layer, WaveOutDevice& device) {
  if (!device.resampler)
    return static_cast<size_t>(SDL_AudioStreamAvailable(device.stream)) / kMixerFrameBytes;
  for (;;) {
    const int got = SDL_AudioStreamGet(device.stream, layer.scratch.data(),
                                       static_cast<int>(layer.scratch.size() * sizeof(int16_t)));
    if (got <= 0) break;
    device.resampler->Push(layer.scratch.data(), static_cast<size_t>(got) / kMixerFrameBytes);
  }
  return device.resampler->Available();
}

// Frames ready to mix: the held ones, then the converters'.
size_t AvailableFrames(Layer& layer, WaveOutDevice& device) {
  return device.heldFrames + ConvertedFrames(layer, device);
}

size_t ReadConverted(WaveOutDevice& device, int16_t* out, size_t frames) {
  if (device.resampler) return device.resampler->Pull(out, frames);
  const int got =
      SDL_AudioStreamGet(device.stream, out, static_cast<int>(frames * kMixerFrameBytes));
  return got > 0 ? static_cast<size_t>(got) / kMixerFrameBytes : 0;
}

// Reads into the layer's scratch, the held frames first.
size_t ReadFrames(Layer& layer, WaveOutDevice& device, size_t frames) {
  const size_t held = std::min(device.heldFrames, frames);
  std::copy_n(device.held.begin() + static_cast<ptrdiff_t>(device.heldAt * kMixerChannels),
              held * kMixerChannels, layer.scratch.begin());
  device.heldAt = held == device.heldFrames ? 0 : device.heldAt + held;
  device.heldFrames -= held;
  return held + ReadConverted(device, layer.scratch.data() + held * kMixerChannels, frames - held);
}

void Flush(Layer& layer, WaveOutDevice& device) {
  SDL_AudioStreamFlush(device.stream);
  if (!device.resampler) return;
  ConvertedFrames(layer, device);
  device.resampler->Flush();
}

void Finish(WaveOutDevice& device) {
  WAVEHDR* header = device.queue.Front();
  device.queue.Pop();
  device.offset = 0;
  header->dwFlags = (header->dwFlags | WHDR_DONE) & ~WHDR_INQUEUE & ~kBreakBefore;
  device.done.Push(header);  // never grows: waveOutWrite reserved room
}

// Whether the queue's front starts a new sound (waveOutBreak): it is read only once everything
// before it has been mixed, so that the sound before ends as a dry device's does.
bool AtBreak(const WaveOutDevice& device) {
  return !device.queue.Empty() && (device.queue.Front()->dwFlags & kBreakBefore) != 0;
}

// Whether nothing more can follow the frames the converters hold, for now.
bool Ended(const WaveOutDevice& device) {
  return device.queue.Empty() || AtBreak(device);
}

// Source bytes that yield about `frames` mixer frames, in whole source frames.
uint32_t SourceBytesFor(const WaveOutDevice& device, size_t frames) {
  const uint64_t sourceFrames = frames * uint64_t{device.sourceRate} / kMixerRate + 16;
  return static_cast<uint32_t>(sourceFrames * device.blockAlign);
}

// Feeds queued buffers into the converter until it holds `frames` frames or the queue runs
// dry or reaches a break; the converter is then flushed so its tail is heard, unless holdTail
// says a re-queue may still follow a dry queue. Returns the frames available.
size_t Fill(Layer& layer, WaveOutDevice& device, size_t frames, bool holdTail) {
  size_t available = AvailableFrames(layer, device);
  if (available == 0 && AtBreak(device)) {
    device.queue.Front()->dwFlags &= ~kBreakBefore;
    device.soundStarts = true;
  }
  while (available < frames && !Ended(device)) {
    WAVEHDR* header = device.queue.Front();
    const uint32_t usable = header->dwBufferLength - header->dwBufferLength % device.blockAlign;
    // A length cut while queued must not make the read run past the buffer.
    const uint32_t left = usable > device.offset ? usable - device.offset : 0;
    const uint32_t chunk = std::min(left, SourceBytesFor(device, frames - available));
    if (chunk > 0) {
      if (SDL_AudioStreamPut(device.stream, header->lpData + device.offset,
                             static_cast<int>(chunk)) != 0) {
        WaveDebug("converter refused a buffer, skipping it: %s", SDL_GetError());
        device.offset = usable;
      } else {
        device.offset += chunk;
        device.flushed = false;
      }
    }
    if (device.offset >= usable) Finish(device);
    available = AvailableFrames(layer, device);
  }
  const bool mayRefill = holdTail && device.queue.Empty() && !device.done.Empty();
  if (available < frames && Ended(device) && !device.flushed && !mayRefill) {
    Flush(layer, device);
    device.flushed = true;
    available = AvailableFrames(layer, device);
  }
  return available;
}

// Reads the device's next frames into the scratch and scales them by its volume, and at an
// edge by its fade; `put(i, left, right)` receives each scaled frame. Returns the frames read.
template <typename Put>
[[gnu::always_inline]] inline size_t ScaleDevice(Layer& layer, WaveOutDevice& device, size_t frames,
                                                 Put put) {
  // All that is left sits in the converters once the queue is empty and flushed.
  const size_t remaining = Ended(device) && device.flushed ? device.ready : SIZE_MAX;
  const size_t gotFrames = ReadFrames(layer, device, std::min(device.ready, frames));
  device.mixed = gotFrames;
  const int16_t* in = layer.scratch.data();
  if (EdgeGains(layer, device, gotFrames, remaining)) {
    for (size_t i = 0; i < gotFrames; ++i)
      put(i, (in[2 * i] * layer.leftGains[i]) >> 16, (in[2 * i + 1] * layer.rightGains[i]) >> 16);
    return gotFrames;
  }
  const int32_t left = VolumeGain(device.volume & 0xFFFFu);
  const int32_t right = VolumeGain(device.volume >> 16);
  for (size_t i = 0; i < gotFrames; ++i)
    put(i, (in[2 * i] * left) >> 16, (in[2 * i + 1] * right) >> 16);
  return gotFrames;
}

void AddDevice(Layer& layer, WaveOutDevice& device, size_t frames) {
  if (std::min(device.ready, frames) == 0) return;
  int32_t* sum = layer.sum.data();
  ScaleDevice(layer, device, frames, [sum](size_t i, int32_t left, int32_t right) {
    sum[2 * i] += left;
    sum[2 * i + 1] += right;
  });
}

// The block when one device alone has frames for it: the same values as summing it with
// silence, without the sum. A gain of at most 65536 keeps a 16-bit sample in 16 bits, so
// nothing needs clipping.
[[gnu::always_inline]] inline void CopyDeviceBody(Layer& layer, WaveOutDevice& device, int16_t* out,
                                                  size_t frames) {
  const size_t gotFrames =
      ScaleDevice(layer, device, frames, [out](size_t i, int32_t left, int32_t right) {
        out[2 * i] = static_cast<int16_t>(left);
        out[2 * i + 1] = static_cast<int16_t>(right);
      });
  std::fill(out + gotFrames * kMixerChannels, out + frames * kMixerChannels, int16_t{0});
}

PULSEWELL_WIDE_VECTORS void WideCopyDevice(Layer& layer, WaveOutDevice& device, int16_t* out,
                                           size_t frames) {
  CopyDeviceBody(layer, device, out, frames);
}

void CopyDevice(Layer& layer, WaveOutDevice& device, int16_t* out, size_t frames) {
  if (HasWideVectors()) {
    WideCopyDevice(layer, device, out, frames);
  } else {
    CopyDeviceBody(layer, device, out, frames);
  }
}

// The one device with frames for the next `frames`, or null when none or several have, or
// a cut's tail is still to be mixed.
WaveOutDevice* SoleContributor(Layer& layer, size_t frames) {
  if (layer.tailFrames > 0) return nullptr;
  WaveOutDevice* sole = nullptr;
  for (WaveOutDevice* device : layer.devices) {
    if (device->paused || std::min(device->ready, frames) == 0) continue;
    if (sole != nullptr) return nullptr;
    sole = device;
  }
  return sole;
}

// The mix envelope over the block's frames, from the frames its device gave to it.
void ApplyEnvelope(Layer& layer, int16_t* out, size_t frames) {
  WaveOutDevice* device = layer.envelopeDevice;
  if (device == nullptr) return;
  if (device->mixed > 0 && device->soundStarts) {
    device->soundStarts = false;
    device->envelope = device->nextEnvelope;
    device->envelopeFrame = 0;
  }
  const MixEnvelope& envelope = device->envelope;
  if (envelope.lengthFrames == 0) return;
  const uint64_t first = device->envelopeFrame;
  const uint64_t mixed = device->mixed;
  device->envelopeFrame += mixed;
  // Most blocks lie between the fades.
  const uint64_t last = first + (mixed > 0 ? mixed - 1 : 0);
  if (first >= envelope.fadeInFrames && last + envelope.fadeOutFrames < envelope.lengthFrames) {
    return;
  }
  for (size_t i = 0; i < frames; ++i) {
    const uint64_t frame = first + std::min<uint64_t>(i, mixed > 0 ? mixed - 1 : 0);
    const double gain = MixEnvelopeGain(envelope, frame);
    for (size_t c = 0; c < kMixerChannels; ++c) {
      out[kMixerChannels * i + c] =
          static_cast<int16_t>(std::lround(out[kMixerChannels * i + c] * gain));
    }
  }
}

}  // namespace

size_t PeekFrames(Layer& layer, WaveOutDevice& device, size_t frames) {
  frames = std::min<size_t>(frames, kFadeFrames);
  Fill(layer, device, frames, layer.manual);
  if (device.heldFrames < frames) {
    std::copy_n(device.held.begin() + static_cast<ptrdiff_t>(device.heldAt * kMixerChannels),
                device.heldFrames * kMixerChannels, device.held.begin());
    device.heldAt = 0;
    int16_t* end = device.held.data() + device.heldFrames * kMixerChannels;
    device.heldFrames += ReadConverted(device, end, frames - device.heldFrames);
  }
  return std::min(device.heldFrames, frames);
}

size_t MixBlock(Layer& layer, int16_t* out, size_t frames, bool stopForCompletion) {
  size_t n = std::min(frames, kBlockFrames);
  const size_t wanted = n;
  // With edge fades each device looks one fade ahead, so that its end is seen in time to
  // fade out before it.
  const size_t ahead = layer.edgeFades ? kFadeFrames : 0;
  for (WaveOutDevice* device : layer.devices) {
    if (device->paused) continue;
    device->ready = Fill(layer, *device, wanted + ahead, stopForCompletion);
    // A pull from inside this device's own callback cannot wait for that callback.
    const bool deliveredHere =
        device->delivering && device->deliverer == std::this_thread::get_id();
    if (stopForCompletion && device->queue.Empty() && !device->done.Empty() && !deliveredHere)
      n = std::min(n, device->ready > ahead ? device->ready - ahead : 0);
    // The block ends at a break, so that the new sound follows without a gap.
    if (AtBreak(*device) && device->ready > 0) n = std::min(n, device->ready);
  }
  if (n == 0) return 0;
  for (WaveOutDevice* device : layer.devices) device->mixed = 0;
  if (WaveOutDevice* sole = SoleContributor(layer, n)) {
    CopyDevice(layer, *sole, out, n);
    ApplyEnvelope(layer, out, n);
    return n;
  }
  std::fill_n(layer.sum.begin(), n * kMixerChannels, 0);
  for (WaveOutDevice* device : layer.devices) {
    if (!device->paused) AddDevice(layer, *device, n);
  }
  MixTails(layer, layer.sum.data(), n);
  for (size_t i = 0; i < n * kMixerChannels; ++i)
    out[i] = static_cast<int16_t>(std::clamp(layer.sum[i], -32768, 32767));
  ApplyEnvelope(layer, out, n);
  return n;
}

}  // namespace pulsewell::platform::wave_detail
