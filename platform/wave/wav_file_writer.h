// Writes 16-bit stereo 44.1 kHz PCM into a canonical WAV file whose header stays valid while
// it grows: the sizes are rewritten every second of sound and on Close. A failed write (a full
// disk, a file-size limit) ends the recording: the file keeps the whole frames that reached it,
// and its header counts exactly those.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pulsewell::platform::wave_detail {

class WavFileWriter {
 public:
  bool Open(const std::string& path, std::string* error);
  void Write(const int16_t* frames, size_t count);
  void Close();

 private:
  // Writes what it can of `bytes`; returns how many reached the file.
  size_t WriteBytes(const void* bytes, size_t count);
  void WriteSizes();

  int fd = -1;
  uint32_t dataBytes = 0;
  uint32_t bytesSinceSizes = 0;
  bool ended = false;  // the size limit or a failed write ended the recording
};

}  // namespace pulsewell::platform::wave_detail
