// Writes the rendered 44.1 kHz stereo 16-bit frames to an OutputTarget through libsndfile:
// WAV (16-bit PCM), Ogg Vorbis, MP3 or Opus (FLAC has a FlacWriter of its own). Opus takes
// 48 kHz only: its frames are converted with libsoxr on the way. The compressed formats carry
// the tags given to SetTags. A WAV on a pipe gets
// its header, with the true sizes, from us: libsndfile cannot write one it could not seek
// back to. Main thread only.
#pragma once

#include <sndfile.h>
#include <soxr.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

  // Before Open: the title and comment of a compressed output.
  void SetTags(OutputTags outputTags) { tags = std::move(outputTags); }
  // `frames` is the exact length of the render, for the header of a WAV on a pipe.
  bool Open(const std::string& path, OutputFormat format, int64_t frames);
  bool Write(const int16_t* interleaved, size_t frames);
  bool Commit();
  const std::string& Error() const { return target.Error(); }
  // Whether the output is a file that replaces its target (not a device or a pipe).
  bool WritesAFile() const { return target.ReplacesAFile(); }

 private:
  void CloseFile();
  bool WriteConverted(const int16_t* interleaved, size_t frames, bool last);
  // The system's reason for a failure when the I/O saw one, else libsndfile's text for
  // `code`, or for the error `failed` holds (null: the failed open's) when `code` is 0.
  std::string FailureReason(SNDFILE* failed, int code = 0) const;

  OutputTarget target;
  SNDFILE* file = nullptr;         // null while writing a WAV stream to a pipe ourselves
  std::optional<DescriptorIo> io;  // Ogg's, which would lose the system's reason
  OutputTags tags;
  soxr_t converter = nullptr;  // to 48 kHz, for Opus
  std::vector<float> converted;
};

}  // namespace pulsewell::render
