// Decodes a cue file of any format libsndfile reads (WAV of any PCM width or float, FLAC,
// Ogg Vorbis, Opus, MP3, AIFF, ...) to stereo floats at the file's own rate. Reads through
// the platform's ReadOnlyFile, so several decoders over one open file keep positions of
// their own, and a file renamed or removed after opening stays readable.
//
// Threads: one decoder is used by one thread at a time (the cue stream's decode thread, or the
// loader for a probe); several decoders may share a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/system/read_only_file.h"

namespace pulsewell {

// What a cue may be: mono or stereo, at a rate libsoxr converts in a sensible ratio.
inline constexpr int kMaxCueChannels = 2;
inline constexpr int kMinDecodedCueRate = 4000;
inline constexpr int kMaxDecodedCueRate = 768000;

struct CueDecoderSource;

class CueDecoder {
 public:
  CueDecoder();
  CueDecoder(const CueDecoder&) = delete;
  CueDecoder& operator=(const CueDecoder&) = delete;
  ~CueDecoder();

  // Opens `file` and checks what it holds: a format libsndfile knows, 1 or 2 channels, a rate
  // of 4-768 kHz, at least one frame. False with `reason` for a user otherwise ("8 channels
  // are not supported (mono or stereo only)", libsndfile's own message, ...).
  bool Open(std::shared_ptr<const platform::ReadOnlyFile> file, std::string& reason);
  int Rate() const { return rate; }
  // Frames the header declares (a lying file may hold fewer).
  int64_t DeclaredFrames() const { return declaredFrames; }
  // Decodes up to `frames` frames as interleaved stereo (a mono file in both channels).
  // Returns the frames decoded: fewer, then 0, at the end; -1 on a decoding error, with the
  // reason in `reason`.
  int64_t Read(float* stereo, size_t frames, std::string& reason);
  // Back to the first frame. False (with `reason`) when the file cannot seek.
  bool Rewind(std::string& reason);

 private:
  std::unique_ptr<CueDecoderSource> source;
  void* handle = nullptr;  // SNDFILE*
  int channels = 0;
  int rate = 0;
  int64_t declaredFrames = 0;
};

}  // namespace pulsewell
