// Writes the rendered 44.1 kHz stereo 16-bit frames to an OutputTarget through libsndfile:
// WAV (16-bit PCM) or Ogg Vorbis (FLAC has a FlacWriter of its own). A WAV on a pipe gets
// its header, with the true sizes, from us: libsndfile cannot write one it could not seek
// back to. Main thread only.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/render/descriptor_io.h"
#include "tools/render/output_name.h"
#include "tools/render/output_target.h"

namespace pulsewell::render {

// The most frames a WAV can hold: past it the 32-bit size fields would wrap.
int64_t MaxWavFrames();

class AudioFileWriter {
 public:
  AudioFileWriter() = default;
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;
  ~AudioFileWriter();  // abandons an uncommitted file

  // `frames` is the exact length of the render, for the header of a WAV on a pipe.
  bool Open(const std::string& path, OutputFormat format, int64_t frames);
  bool Write(const int16_t* interleaved, size_t frames);
  bool Commit();
  const std::string& Error() const { return target.Error(); }

 private:
  void CloseFile();
  // The system's reason for a failure when the I/O saw one, else libsndfile's text for
  // `code`, or for the error `failed` holds (null: the failed open's) when `code` is 0.
  std::string FailureReason(SNDFILE* failed, int code = 0) const;

  OutputTarget target;
  SNDFILE* file = nullptr;         // null while writing a WAV stream to a pipe ourselves
  std::optional<DescriptorIo> io;  // Ogg's, which would lose the system's reason
};

}  // namespace pulsewell::render
