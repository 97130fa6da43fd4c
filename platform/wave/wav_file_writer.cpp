#include "platform/wave/wav_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/byte_order.h"
#include "base/wav_header.h"
#include "platform/wave/wave_debug.h"
#include "platform/wave/wave_mixer.h"

namespace pulsewell::platform::wave_detail {

namespace {

constexpr uint32_t kFrameBytes = kMixerChannels * 2;
constexpr uint32_t kBytesPerSecond = kMixerRate * kFrameBytes;
// The RIFF size field must hold 36 + data bytes.
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36 - (0xFFFFFFFFu - 36) % kFrameBytes;

// Opens `path` for writing without ever blocking: a FIFO without a reader would hold open()
// for ever, so only a regular file (new or replaced) is accepted.
std::FILE* OpenRegularFile(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat status {};
  const bool regular = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (!regular) {
    const bool special = fd >= 0 || errno == ENXIO;  // ENXIO: a FIFO that no one reads
    *error = "cannot create " + path + ": " +
             (special ? std::string("not a regular file") : std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    *error = "cannot create " + path + ": " + std::strerror(errno);
    ::close(fd);
  }
  return file;
}

}  // namespace

bool WavFileWriter::Open(const std::string& path, std::string* error) {
  // A file-size limit then fails the write (EFBIG) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  file = OpenRegularFile(path, error);
  if (file == nullptr) return false;
  uint8_t header[kWavHeaderBytes];
  WriteWavHeader(header, kMixerChannels, kMixerRate, 0);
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
  uint8_t size[4];
  std::fflush(file);
  const long end = std::ftell(file);
  WriteLe32(size, 36 + dataBytes);
  std::fseek(file, kWavRiffSizeOffset, SEEK_SET);
  std::fwrite(size, 4, 1, file);
  WriteLe32(size, dataBytes);
  std::fseek(file, kWavDataSizeOffset, SEEK_SET);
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
