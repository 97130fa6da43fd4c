// The repetitions of a decoded cue laid end to end at the file's own rate: the plays follow
// one another frame for frame (a gapless, sample-exact join), or overlap by a crossfade, the
// end of each play fading out while the start of the next fades in at equal power
// (cos/sin gains). A play that yields no frame at all is an error that ends the sequence, so an
// endless cue over a file emptied meanwhile cannot spin.
//
// Threads: used by one thread at a time (the cue stream's decode thread, or a test).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/cue_decoder.h"

namespace pulsewell {

class CueLoop {
 public:
  // Opens the file for `loops` plays (n plays; 0, 1 and -2 once; other negatives endless),
  // overlapped by `crossfadeSeconds` (at most half a play). False with `reason` when the
  // file cannot be decoded.
  bool Open(std::shared_ptr<const platform::ReadOnlyFile> file, int32_t loops,
            double crossfadeSeconds, std::string& reason);
  int Rate() const { return first.Rate(); }
  // Up to `frames` interleaved stereo frames; 0 at the end, -1 on an error (`reason` set).
  int64_t Read(float* stereo, size_t frames, std::string& reason);

 private:
  bool MorePlays() const { return endless || playsLeft > 0; }
  void CountPlay() {
    if (!endless) --playsLeft;
  }
  int64_t ReadFade(float* stereo, size_t frames, std::string& reason);

  std::shared_ptr<const platform::ReadOnlyFile> file;
  CueDecoder first;
  CueDecoder second;  // the next play's start during a crossfade
  CueDecoder* playing = &first;
  CueDecoder* next = &second;
  bool secondOpen = false;
  bool endless = false;
  int64_t playsLeft = 0;   // after the current one
  int64_t playAt = 0;      // frames of the current play read
  int64_t fadeFrames = 0;  // 0: plays join end to end
  int64_t fadeAt = -1;     // frames of the running crossfade done, -1 outside one
  std::vector<float> fadeIn;
};

}  // namespace pulsewell
