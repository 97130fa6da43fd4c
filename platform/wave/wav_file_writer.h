// Writes 16-bit stereo 44.1 kHz PCM into a canonical WAV file whose header stays valid while
// it grows: the sizes are rewritten every second of sound and on Close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace pulsewell::platform::wave_detail {

class WavFileWriter {
 public:
  bool Open(const std::string& path, std::string* error);
  void Write(const int16_t* frames, size_t count);
  void Close();

 private:
  void WriteSizes();

  std::FILE* file = nullptr;
  uint32_t dataBytes = 0;
  uint32_t bytesSinceSizes = 0;
  bool full = false;
};

}  // namespace pulsewell::platform::wave_detail
