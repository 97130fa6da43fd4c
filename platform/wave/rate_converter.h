// Streams stereo 16-bit frames from a device's own rate to the mixer's by cubic (Catmull-Rom)
// interpolation, keeping its position and history across inputs so that buffers join
// without a seam. SDL_AudioStream does the width and channel conversion; its own resampler
// (SDL 2.26) drops and repeats samples where inputs join, so the rate is converted here.
// Guarded by the wave layer's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pulsewell::platform::wave_detail {

class RateConverter {
 public:
  explicit RateConverter(uint32_t sourceRate);
  // May throw std::bad_alloc when the input grows beyond what it ever held.
  void Push(const int16_t* frames, size_t count);
  // Output frames that the input so far determines.
  size_t Available() const;
  size_t Pull(int16_t* out, size_t frames);
  // Lets the last input frames out by padding with silence.
  void Flush();
  void Clear();

 private:
  int16_t At(size_t frame, int channel) const;
  void DropConsumed();

  uint64_t step;               // source frames per output frame, 32.32 fixed point
  uint64_t position;           // into input, 32.32 fixed point, at least 1.0
  std::vector<int16_t> input;  // interleaved; frame 0 is the oldest still needed
};

}  // namespace pulsewell::platform::wave_detail
