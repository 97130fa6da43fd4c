#include "platform/wave/wav_file_writer.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/wave/wave_debug.h"
#include "platform/wave/wave_mixer.h"

namespace pulsewell::platform::wave_detail {

namespace {

constexpr uint32_t kFrameBytes = kMixerChannels * 2;
constexpr uint32_t kBytesPerSecond = kMixerRate * kFrameBytes;
// The RIFF size field must hold 36 + data bytes.
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36 - (0xFFFFFFFFu - 36) % kFrameBytes;

void PutLe(unsigned char* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

bool WavFileWriter::Open(const std::string& path, std::string* error) {
  // A file-size limit then fails the write (EFBIG) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  unsigned char header[44] = {'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A',
                              'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,   0};
  PutLe(header + 20, 1, 2);  // PCM
  PutLe(header + 22, kMixerChannels, 2);
  PutLe(header + 24, kMixerRate, 4);
  PutLe(header + 28, kBytesPerSecond, 4);
  PutLe(header + 32, kFrameBytes, 2);
  PutLe(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  PutLe(header + 4, 36, 4);
  if (std::fwrite(header, sizeof header, 1, file) != 1) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    std::fclose(file);
    file = nullptr;
    return false;
  }
  dataBytes = 0;
  bytesSinceSizes = 0;
  full = false;
  return true;
}

void WavFileWriter::Write(const int16_t* frames, size_t count) {
  if (file == nullptr || full) return;
  size_t bytes = count * kFrameBytes;
  if (bytes > kMaxDataBytes - dataBytes) {
    bytes = kMaxDataBytes - dataBytes;
    full = true;
    WaveDebug("recording reached the WAV size limit; later sound is not recorded");
  }
  // Samples are stored little-endian, as the host is.
  const size_t written = std::fwrite(frames, 1, bytes, file);
  dataBytes += static_cast<uint32_t>(written);
  bytesSinceSizes += static_cast<uint32_t>(written);
  if (written < bytes) WaveDebug("recording write failed: %s", std::strerror(errno));
  if (bytesSinceSizes >= kBytesPerSecond || full) WriteSizes();
}

void WavFileWriter::WriteSizes() {
  unsigned char size[4];
  std::fflush(file);
  const long end = std::ftell(file);
  PutLe(size, 36 + dataBytes, 4);
  std::fseek(file, 4, SEEK_SET);
  std::fwrite(size, 4, 1, file);
  PutLe(size, dataBytes, 4);
  std::fseek(file, 40, SEEK_SET);
  std::fwrite(size, 4, 1, file);
  std::fseek(file, end, SEEK_SET);
  std::fflush(file);
  bytesSinceSizes = 0;
}

void WavFileWriter::Close() {
  if (file == nullptr) return;
  WriteSizes();
  std::fclose(file);
  file = nullptr;
}

}  // namespace pulsewell::platform::wave_detail
