/*
 * Interpolates each output frame from four neighbouring source frames, at a position that advances
 * by a constant step. Push appends source frames and Pull reads them; position and unread frames
 * carry over, so the way a source is split into pushes does not change the output. Frames already
 * passed are erased only by the next Push.
 */
#include "platform/wave/rate_converter.h"

#include <algorithm>
#include <cmath>

#include "platform/wave/wave_mixer.h"

namespace pulsewell::platform::wave_detail {

namespace {
constexpr uint64_t kOne = uint64_t{1} << 32;
// More than one mixer block needs at the highest source rate, so steady mixing never grows it.
constexpr size_t kReservedFrames = 16384;
}  // namespace

RateConverter::RateConverter(uint32_t sourceRate)
    : step((uint64_t{sourceRate} << 32) / kMixerRate), position(kOne) {
  input.reserve(kReservedFrames * 2);
  input.assign(2, 0);  // one frame of silence before the first, for the interpolation
}

void RateConverter::Push(const int16_t* frames, size_t count) {
  DropConsumed();
  input.insert(input.end(), frames, frames + count * 2);
}

size_t RateConverter::Available() const {
  // Output k needs input frames up to floor(position + k * step) + 2.
  const size_t frames = input.size() / 2;
  if (frames < 3) return 0;
  // Pull reads two frames past the whole part, so that part may reach frames - 3. With 5 frames
  // held, position 1.0 and step 1.0, two outputs fit.
  const uint64_t last = uint64_t{frames - 3} << 32 | 0xFFFFFFFFu;
  if (position > last) return 0;
  return static_cast<size_t>((last - position) / step) + 1;
}

int16_t RateConverter::At(size_t frame, int channel) const {
  return input[frame * 2 + channel];
}

size_t RateConverter::Pull(int16_t* out, size_t frames) {
  frames = std::min(frames, Available());
  for (size_t k = 0; k < frames; ++k) {
    const size_t i = static_cast<size_t>(position >> 32);
    const double t = static_cast<double>(position & 0xFFFFFFFFu) / static_cast<double>(kOne);
    for (int c = 0; c < 2; ++c) {
      const double p0 = At(i - 1, c), p1 = At(i, c), p2 = At(i + 1, c), p3 = At(i + 2, c);
      const double v =
          p1 + 0.5 * t *
                   (p2 - p0 +
                    t * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + t * (3.0 * (p1 - p2) + p3 - p0)));
      // The cubic can overshoot: halfway between two samples of 32767 with 0 on either side it
      // gives about 36863.
      out[2 * k + c] = static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    }
    position += step;
  }
  return frames;
}

void RateConverter::Flush() {
  // The last real frame needs two frames after it.
  static constexpr int16_t kSilence[4] = {0, 0, 0, 0};
  Push(kSilence, 2);
}

void RateConverter::Clear() {
  input.assign(2, 0);
  position = kOne;
}

void RateConverter::DropConsumed() {
  const size_t needed = static_cast<size_t>(position >> 32) - 1;  // oldest frame still used
  if (needed == 0) return;
  // A large step can carry position past the input's end; the excess stays in position and skips
  // frames pushed later.
  const size_t drop = std::min(needed, input.size() / 2);
  input.erase(input.begin(), input.begin() + static_cast<long>(drop * 2));
  position -= uint64_t{drop} << 32;
}

}  // namespace pulsewell::platform::wave_detail
