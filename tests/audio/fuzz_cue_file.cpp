// Feeds arbitrary bytes to the cue file reader: it must never read outside the image, and
// whatever it accepts must describe whole frames inside it in a format a device can open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/cue_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that any read past the end hits the sanitizer.
  std::vector<uint8_t> image(data, data + size);
  pulsewell::CueLayout layout;
  if (!pulsewell::ParseCueFile(image.data(), image.size(), layout)) return 0;
  const pulsewell::platform::WAVEFORMATEX& f = layout.format;
  if (layout.dataOffset > size || layout.dataLength > size - layout.dataOffset) std::abort();
  if (layout.dataLength == 0 || f.nBlockAlign == 0 || layout.dataLength % f.nBlockAlign != 0) {
    std::abort();
  }
  if (f.wFormatTag != 1 || (f.nChannels != 1 && f.nChannels != 2) ||
      (f.wBitsPerSample != 8 && f.wBitsPerSample != 16)) {
    std::abort();
  }
  // Touch every accepted sample byte.
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < layout.dataLength; ++i) sum = sum + image[layout.dataOffset + i];
  return 0;
}
