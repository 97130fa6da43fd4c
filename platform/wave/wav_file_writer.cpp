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
// Whole frames only, within what the RIFF size field can count.
constexpr uint32_t kMaxDataBytes = kMaxWavDataBytes - kMaxWavDataBytes % kFrameBytes;

// Opens `path` for writing without ever blocking: a FIFO without a reader would hold open()
// for ever, so only a regular file (new or replaced) is accepted.
int OpenRegularFile(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat status {};
  const bool regular = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (!regular) {
    const bool special = fd >= 0 || errno == ENXIO;  // ENXIO: a FIFO that no one reads
    *error = "cannot create " + path + ": " +
             (special ? std::string("not a regular file") : std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool WavFileWriter::Open(const std::string& path, std::string* error) {
  // A file-size limit then fails the write (EFBIG) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  fd = OpenRegularFile(path, error);
  if (fd < 0) return false;
  dataBytes = 0;
  bytesSinceSizes = 0;
  ended = false;
  uint8_t header[kWavHeaderBytes];
  WriteWavHeader(header, kMixerChannels, kMixerRate, 0);
  if (WriteBytes(header, sizeof header) != sizeof header) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    ::close(fd);
    fd = -1;
    return false;
  }
  return true;
}

size_t WavFileWriter::WriteBytes(const void* bytes, size_t count) {
  const auto* at = static_cast<const uint8_t*>(bytes);
  size_t written = 0;
  while (written < count) {
    const ssize_t n = ::write(fd, at + written, count - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      break;
    }
    written += static_cast<size_t>(n);
  }
  return written;
}

void WavFileWriter::Write(const int16_t* frames, size_t count) {
  if (fd < 0 || ended) return;
  size_t bytes = count * kFrameBytes;
  if (bytes > kMaxDataBytes - dataBytes) {
    bytes = kMaxDataBytes - dataBytes;
    ended = true;
    WaveDebug("recording reached the WAV size limit; later sound is not recorded");
  }
  // Samples are stored little-endian, as the host is.
  const size_t written = WriteBytes(frames, bytes);
  size_t whole = written;
  if (written < bytes) {
    WaveDebug("recording write failed: %s; later sound is not recorded", std::strerror(errno));
    ended = true;
    // A short write may end inside a frame; the file keeps whole frames only.
    whole -= written % kFrameBytes;
    if (whole < written) (void)::ftruncate(fd, kWavHeaderBytes + dataBytes + whole);
  }
  dataBytes += static_cast<uint32_t>(whole);
  bytesSinceSizes += static_cast<uint32_t>(whole);
  if (bytesSinceSizes >= kBytesPerSecond || ended) WriteSizes();
}

// In place, over bytes the file already holds, so it needs no new space.
void WavFileWriter::WriteSizes() {
  uint8_t size[4];
  WriteLe32(size, 36 + dataBytes);
  (void)::pwrite(fd, size, sizeof size, kWavRiffSizeOffset);
  WriteLe32(size, dataBytes);
  (void)::pwrite(fd, size, sizeof size, kWavDataSizeOffset);
  bytesSinceSizes = 0;
}

void WavFileWriter::Close() {
  if (fd < 0) return;
  WriteSizes();
  ::close(fd);
  fd = -1;
}

}  // namespace pulsewell::platform::wave_detail
