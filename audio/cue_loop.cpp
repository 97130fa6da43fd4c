/*
 * Joins the plays of one file into a single run of stereo frames. Read draws on `playing` until
 * the play ends, when it rewinds, or until the fade's tail begins, when it readies `next` at its
 * start and ReadFade mixes the two. After the fade the decoders swap roles and plain reading
 * resumes. playsLeft drops as the following play starts, and fadeAt decides which path a call
 * takes.
 */
#include "audio/cue_loop.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace pulsewell {

bool CueLoop::Open(std::shared_ptr<const platform::ReadOnlyFile> opened, int32_t loops,
                   double crossfadeSeconds, std::string& reason) {
  file = std::move(opened);
  if (!first.Open(file, reason)) return false;
  endless = loops < 0 && loops != -2;
  // Three plays leave 2 after the current one.
  playsLeft = loops > 1 ? loops - 1 : 0;
  const double wanted = crossfadeSeconds > 0.0 ? crossfadeSeconds * first.Rate() : 0.0;
  const int64_t half = first.DeclaredFrames() / 2;
  // The 1e15 cap keeps the conversion to an integer in range. At 44100 Hz, 2 s asks for 88200
  // frames, but a play of 100000 allows 50000; with at most half, a play's fade-in is over before
  // its fade-out begins.
  fadeFrames = std::min<int64_t>(static_cast<int64_t>(std::min(wanted, 1e15)), half);
  return true;
}

int64_t CueLoop::Read(float* stereo, size_t frames, std::string& reason) {
  for (;;) {
    if (fadeAt >= 0) return ReadFade(stereo, frames, reason);
    const bool fades = fadeFrames > 0 && MorePlays();
    const int64_t tailAt = playing->DeclaredFrames() - fadeFrames;
    if (fades && playAt >= tailAt) {
      // The next play starts under the end of this one.
      if (!secondOpen) {
        if (!second.Open(file, reason)) return -1;
        secondOpen = true;
      } else if (!next->Rewind(reason)) {
        return -1;
      }
      CountPlay();
      fadeAt = 0;
      continue;
    }
    size_t limit = frames;
    // Ends the read exactly where the tail begins: with 10000 frames declared and a fade of 1000,
    // a read at 8900 gets at most 100, and the fade starts at 9000.
    if (fades) limit = static_cast<size_t>(std::min<int64_t>(limit, tailAt - playAt));
    const int64_t got = playing->Read(stereo, limit, reason);
    if (got != 0) {
      if (got > 0) playAt += got;
      return got;
    }
    // This play has ended (sooner than declared, if the file lied or shrank).
    if (playAt == 0) {
      reason = "no samples are left in it";
      return -1;
    }
    if (!MorePlays()) return 0;
    CountPlay();
    if (!playing->Rewind(reason)) return -1;
    playAt = 0;
  }
}

int64_t CueLoop::ReadFade(float* stereo, size_t frames, std::string& reason) {
  const size_t count = static_cast<size_t>(std::min<int64_t>(frames, fadeFrames - fadeAt));
  fadeIn.assign(count * 2, 0.0f);
  std::fill_n(stereo, count * 2, 0.0f);
  // A side that ends early (a file shorter than it said) is silence for the rest of the fade.
  if (playing->Read(stereo, count, reason) < 0) return -1;
  const int64_t gotIn = next->Read(fadeIn.data(), count, reason);
  if (gotIn < 0) return -1;
  for (size_t i = 0; i < count; ++i) {
    // Gains are taken at the middle of each frame: a 4-frame fade uses x = 0.125, 0.375, 0.625 and
    // 0.875. Counting from fadeAt keeps the curve continuous across calls.
    const double x = (static_cast<double>(fadeAt) + static_cast<double>(i) + 0.5) /
                     static_cast<double>(fadeFrames);
    const float out = static_cast<float>(std::cos(x * std::numbers::pi / 2));
    const float in = static_cast<float>(std::sin(x * std::numbers::pi / 2));
    for (int c = 0; c < 2; ++c)
      stereo[2 * i + c] = stereo[2 * i + c] * out + fadeIn[2 * i + c] * in;
  }
  fadeAt += static_cast<int64_t>(count);
  if (fadeAt >= fadeFrames) {
    // The faded-in play carries on.
    std::swap(playing, next);
    // The incoming play has already used its first fadeFrames frames during the fade.
    playAt = fadeFrames;
    fadeAt = -1;
  }
  return static_cast<int64_t>(count);
}

}  // namespace pulsewell
