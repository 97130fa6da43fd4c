// Hands rendered blocks to an AudioFileWriter on a thread of its own, so that a compressing
// encoder (Ogg, MP3) or the file system works on one batch while the next ones render. Blocks
// are gathered into batches of kBatchFrames, so that the two threads hand over (and wake each
// other) a few hundred times in an hour's render rather than once a step. At most kSlots
// batches wait; Push waits while all are taken, so memory stays bounded however slow the
// encoder. Where no thread can be made (a process limit), Push encodes on the calling thread.
//
// Start, Push and Finish on the rendering thread. Between Start and Finish the writer belongs
// to the encoding thread; once Finish has returned, its Error() and Commit() are the caller's
// again.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/render/audio_file_writer.h"

namespace pulsewell::render {

class EncodeQueue {
 public:
  static constexpr size_t kSlots = 4;
  static constexpr size_t kBatchFrames = size_t{1} << 18;  // a megabyte

  explicit EncodeQueue(AudioFileWriter& output) : writer(output) {}
  EncodeQueue(const EncodeQueue&) = delete;
  EncodeQueue& operator=(const EncodeQueue&) = delete;
  ~EncodeQueue() { Finish(); }

  // Starts the encoding thread, or leaves Push to encode in place when none can be made.
  void Start();
  // Copies `count` interleaved stereo frames for the encoder. False once a write has failed
  // (the writer holds the reason); the block is then dropped.
  bool Push(const int16_t* frames, size_t count);
  // Writes what is still queued, stops the thread; true when every write succeeded.
  bool Finish();

 private:
  // Queues the filled batch, waiting for a slot; false once a write has failed.
  bool HandOver();
  void EncodeThreadProc();

  AudioFileWriter& writer;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::vector<int16_t>> pending;
  std::vector<std::vector<int16_t>> spare;  // written blocks, reused for the next ones
  std::vector<int16_t> filling;             // the rendering thread's batch
  bool closing = false;
  bool failed = false;
  bool started = false;  // set by Start: Push queues for the thread
  std::thread thread;
};

}  // namespace pulsewell::render
