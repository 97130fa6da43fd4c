/*
 * Shapes device loudness with a fade step and a volume ramp, both kept in the device so that they
 * carry on from block to block. ChangeVolume sets where a ramp or fall starts, and EdgeGains
 * advances both while it writes the gains for a block. CutDevice renders the fall ahead of time
 * into a ring shared by the layer's devices, which MixTails drains into later blocks. A cut must
 * come before the queue and converters are cleared, since it reads its frames from them.
 */
#include "platform/wave/edge_fade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/wave/wave_mixer.h"

namespace pulsewell::platform::wave_detail {

namespace {

int32_t Scaled(int32_t gain, int32_t fade) {
  // At unity, 65536 * 65536 is 2^32, too large for 32 bits.
  return static_cast<int32_t>((int64_t{gain} * fade) >> 16);
}

}  // namespace

int32_t FadeGain(uint32_t step) {
  static const std::array<int32_t, kFadeFrames + 1> table = [] {
    std::array<int32_t, kFadeFrames + 1> gains{};
    for (uint32_t k = 0; k <= kFadeFrames; ++k) {
      const double x = std::numbers::pi * k / kFadeFrames;
      gains[k] = static_cast<int32_t>(std::lround(65536.0 * (0.5 - 0.5 * std::cos(x))));
    }
    return gains;
  }();
  return table[std::min(step, kFadeFrames)];
}

void CutDevice(Layer& layer, WaveOutDevice& device) {
  const uint32_t step = std::exchange(device.fade, 0u);
  const uint32_t volume =
      device.volume != 0 ? RampedVolume(device, device.ramp) : device.fadeVolume;
  device.ramp = kFadeFrames;
  if (!layer.edgeFades || step == 0) return;
  const int32_t left = VolumeGain(volume & 0xFFFFu);
  const int32_t right = VolumeGain(volume >> 16);
  const size_t frames = PeekFrames(layer, device, step);
  // Taken after PeekFrames, which may move the held frames to the front and reset heldAt.
  const int16_t* in = device.held.data() + device.heldAt * kMixerChannels;
  for (size_t j = 0; j < frames; ++j) {
    // At most step frames come back, so this cannot go below zero: a step of 3 falls through 2, 1,
    // 0.
    const int32_t fade = FadeGain(step - 1 - static_cast<uint32_t>(j));
    const size_t at = (layer.tailAt + j) % kFadeFrames * kMixerChannels;
    // Added, not stored, because another device's tail may still be pending in the same slots.
    layer.tail[at] += (in[2 * j] * Scaled(left, fade)) >> 16;
    layer.tail[at + 1] += (in[2 * j + 1] * Scaled(right, fade)) >> 16;
  }
  layer.tailFrames = std::max(layer.tailFrames, frames);
}

void ChangeVolume(Layer& layer, WaveOutDevice& device, uint32_t volume) {
  if (layer.edgeFades && device.volume != 0 && volume != device.volume) {
    // Read before device.volume changes, as that is the old ramp's target; a change in mid-ramp
    // thus continues from the level reached.
    const uint32_t now = RampedVolume(device, device.ramp);
    if (volume == 0) {
      device.fadeVolume = now;
    } else {
      device.rampFrom = now;
      device.ramp = 0;
    }
  }
  device.volume = volume;
}

uint32_t RampedVolume(const WaveOutDevice& device, uint32_t step) {
  if (step >= kFadeFrames) return device.volume;
  const auto channel = [&](int shift) {
    const int64_t from = (device.rampFrom >> shift) & 0xFFFFu;
    const int64_t to = (device.volume >> shift) & 0xFFFFu;
    // Signed, so a ramp can go down: from 32768 to 16384 at gain 32768 gives 24576.
    return static_cast<uint32_t>(from + (((to - from) * FadeGain(step)) >> 16));
  };
  return channel(0) | channel(16) << 16;
}

bool EdgeGains(Layer& layer, WaveOutDevice& device, size_t frames, size_t remaining) {
  if (!layer.edgeFades || frames == 0) return false;
  const bool falling = device.volume == 0;
  const bool farFromEnd = remaining == SIZE_MAX || remaining >= frames + kFadeFrames;
  const bool steady = device.fade >= kFadeFrames && device.ramp >= kFadeFrames && farFromEnd;
  if (falling ? device.fade == 0 : steady) return false;
  uint32_t step = device.fade;
  for (size_t i = 0; i < frames; ++i) {
    step = falling ? (step > 0 ? step - 1 : 0) : std::min(step + 1, kFadeFrames);
    // Caps the step by the frames left: with 3 remaining, a full fade plays steps 3, 2, 1 and is
    // then stored as 0.
    if (remaining != SIZE_MAX) step = static_cast<uint32_t>(std::min<size_t>(step, remaining - i));
    if (!falling && device.ramp < kFadeFrames) ++device.ramp;
    const uint32_t volume = falling ? device.fadeVolume : RampedVolume(device, device.ramp);
    const int32_t fade = FadeGain(step);
    layer.leftGains[i] = Scaled(VolumeGain(volume & 0xFFFFu), fade);
    layer.rightGains[i] = Scaled(VolumeGain(volume >> 16), fade);
  }
  // A device that ran dry starts its next sound from silence.
  device.fade = static_cast<uint32_t>(
      remaining == SIZE_MAX ? step : std::min<size_t>(step, remaining - frames));
  return true;
}

void MixTails(Layer& layer, int32_t* sum, size_t frames) {
  const size_t n = std::min(frames, layer.tailFrames);
  for (size_t i = 0; i < n; ++i) {
    int32_t* at = layer.tail.data() + layer.tailAt * kMixerChannels;
    sum[2 * i] += at[0];
    sum[2 * i + 1] += at[1];
    // Later cuts add into these slots, so they must be zero again once played.
    at[0] = at[1] = 0;
    layer.tailAt = (layer.tailAt + 1) % kFadeFrames;
  }
  layer.tailFrames -= n;
}

}  // namespace pulsewell::platform::wave_detail
