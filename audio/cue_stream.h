// One play-through of a decoded cue, streamed from disk: a thread of its own decodes the file
// (CueDecoder), lays the repetitions end to end (overlapping them by the crossfade, equal
// power), converts the rate to the mixer's with libsoxr and queues the result on the cue's
// wave device in a ring of small buffers. Nothing else ever waits for the disk: when the
// decoder falls behind, the device runs dry and the cue goes quiet until it catches up.
//
// Threads: the CueBank creates, stops and drops a stream (sequencer, user-interface or main
// thread, under its operation lock); OnBufferDone runs on the wave layer's notification
// thread (or the pulling thread with the manual mixer); AwaitAhead on the offline renderer's
// thread; the decode thread is the stream's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/condition.h"
#include "platform/system/read_only_file.h"
#include "platform/system/system.h"
#include "platform/wave/wave.h"

namespace pulsewell {

// The device format every stream is queued in: the mixer's own, so the mixer converts nothing.
platform::WAVEFORMATEX CueStreamFormat();

inline constexpr uint32_t kCueStallMs = 30000;
// Frames per buffer (about 93 ms) and buffers in the ring (about 1.5 s ahead).
inline constexpr size_t kCueStreamBufferFrames = 4096;
inline constexpr int kCueStreamBuffers = 16;

struct CueStreamPlan {
  std::shared_ptr<const platform::ReadOnlyFile> file;
  std::string path;   // for messages
  int32_t loops = 1;  // as StartCue's: n plays; 0, 1 and -2 once; other negatives endless
  double crossfadeSeconds = 0.0;
  // Frames at the mixer's rate dropped before the first one queued: a seek into the cue.
  uint64_t skipFrames = 0;
};

class CueStream {
 public:
  explicit CueStream(CueStreamPlan plan);
  CueStream(const CueStream&) = delete;
  CueStream& operator=(const CueStream&) = delete;
  ~CueStream();

  // Starts the decode thread, which queues on `device` (opened for CueStreamFormat() with
  // OnBufferDone and this stream as instance). `self` is this stream; the thread keeps it
  // alive until it ends. False when the thread cannot be created.
  static bool Begin(const std::shared_ptr<CueStream>& self, platform::HWAVEOUT device);
  // No buffer is queued after this returns; the decode thread ends on its own.
  void Stop();
  // Waits at most `ms` for the decode thread to end; false when it is still running (stuck on
  // the disk): it then ends on its own later.
  bool Join(uint32_t ms);
  // Offline rendering: waits until the next `frames` frames of the cue are queued (or it has
  // ended), so that what the mixer pulls does not depend on the decode thread's timing. A
  // decoder that makes no progress for kCueStallMs (a disk that stopped answering) ends the
  // stream with a failure instead of a wait for ever.
  void AwaitAhead(size_t frames);
  // Frames queued on the device so far (tests and diagnostics).
  uint64_t FramesQueued() const;
  // Why the stream ended early ("" while it is fine): a decoding error or a vanished file.
  std::string Failure() const;

  static void OnBufferDone(platform::HWAVEOUT device, uint32_t message, uintptr_t instance,
                           uintptr_t param1, uintptr_t param2);

 private:
  static uint32_t DecodeThreadProc(void* argument);
  void Decode();
  platform::WAVEHDR* NextFreeBuffer();
  bool Queue(platform::WAVEHDR* header, size_t frames, bool last);
  void Fail(std::string reason);

  const CueStreamPlan plan;
  platform::HWAVEOUT device = nullptr;
  platform::HANDLE_THREAD thread = nullptr;

  mutable std::mutex mutex;
  platform::Condition changed{mutex};
  bool stopped = false;  // under mutex
  bool ended = false;    // under mutex: the last frame is queued, or the stream failed
  uint64_t written = 0;  // frames queued, under mutex
  uint64_t awaited = 0;  // frames the renderer has waited for, under mutex
  std::string failure;   // under mutex
  std::vector<platform::WAVEHDR*> free;  // under mutex
  platform::WAVEHDR headers[kCueStreamBuffers] = {};
  std::vector<int16_t> samples;  // the buffers' frames, one block
};

}  // namespace pulsewell
