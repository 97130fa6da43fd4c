// Writes the rendered 44.1 kHz stereo 16-bit frames to an OutputTarget as FLAC, encoded in
// parallel: the frames are gathered into chunks of whole blocks, a pool of workers encodes
// each chunk on its own, a writer thread joins the encoded chunks in order into one stream
// (each frame renumbered for its place in it), and a hashing thread computes the signal's
// MD5 for STREAMINFO. At most a few chunks are in flight; Write waits while all are taken,
// so memory stays bounded however slow the encoders or the disk. Under a thread or memory
// limit it makes do with fewer encoders and chunks, down to encoding each chunk in Write on
// the calling thread; only when not even one chunk fits does the render fail ("out of memory").
//
// Open, Write, Finish and Commit on one thread (the rendering one). Error() once Finish has
// returned, or after a failed Open.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/render/md5.h"
#include "tools/render/output_name.h"
#include "tools/render/output_target.h"

namespace pulsewell::render {

class FlacWriter {
 public:
  static constexpr uint32_t kBlockFrames = 4096;
  static constexpr size_t kChunkFrames = 256 * kBlockFrames;
  // Room for a chunk's frames when no block compresses: the samples, and each frame's header,
  // subframe headers and footer.
  static constexpr size_t kMaxChunkFlacBytes =
      kChunkFrames * 4 + (kChunkFrames / kBlockFrames) * 32;

  FlacWriter() = default;
  FlacWriter(const FlacWriter&) = delete;
  FlacWriter& operator=(const FlacWriter&) = delete;
  ~FlacWriter();  // stops the threads and abandons an uncommitted file

  static constexpr uint32_t kDefaultLevel = 5;  // flac's own default
  static constexpr uint32_t kMaxLevel = 8;

  // Before Open: the compression level (0-8) and the tags the stream header carries.
  void SetLevel(uint32_t compressionLevel) { level = compressionLevel; }
  void SetTags(OutputTags outputTags) { tags = std::move(outputTags); }
  // `frames` is the exact length of the render: the stream header on a pipe, which cannot
  // be rewritten at the end, still carries it. `workers` encoders, at least 1.
  bool Open(const std::string& path, int64_t frames, unsigned workers = DefaultWorkers());
  // False once the output has failed; the frames are then dropped.
  bool Write(const int16_t* interleaved, size_t frames);
  // Encodes and writes what is still pending and stops the threads; true when all went well.
  bool Finish();
  // Completes STREAMINFO and renames the file into place. After a successful Finish.
  bool Commit();
  const std::string& Error() const { return target.Error(); }

  // The CPUs this process may run on, at most 8.
  static unsigned DefaultWorkers();

 private:
  struct Chunk {
    int64_t index = 0;
    std::vector<int16_t> samples;  // interleaved
    std::vector<uint8_t> flac;     // its frames, numbered for their place in the stream
    uint32_t minFrameBytes = 0;
    uint32_t maxFrameBytes = 0;
    bool claimed = false;  // by a worker
    bool encoded = false;
    bool hashed = false;
    bool written = false;
  };

  bool StartThread(void (FlacWriter::*proc)());
  void StartThreads(unsigned workers);
  void StopThreads();
  // Adds chunks with room for kChunkFrames to `spare`, up to `wanted` or as many as memory
  // allows; how many there are.
  size_t AllocateChunks(size_t wanted);
  // Makes `filling` a spare chunk; false once the writer has failed.
  bool TakeChunk();
  void Submit();
  // Encodes, hashes and writes `chunk` on the calling thread: the pipeline without threads.
  void ProcessInPlace(Chunk& chunk);
  void NoteFrameSizes(const Chunk& chunk);
  // Waits for the first chunk in flight that has not passed `stage`; null once the writer has
  // failed, or is closing with no such chunk left.
  Chunk* AwaitChunkWithout(std::unique_lock<std::mutex>& lock, bool Chunk::*stage);
  void EncodeThreadProc();
  void HashThreadProc();
  void WriteThreadProc();
  // Encodes `chunk`; false with `reason` set when libFLAC fails.
  bool Encode(Chunk& chunk, std::string& reason) const;
  // Drops the chunks at the front that every stage is done with, keeping their buffers.
  void ReleaseDone();

  OutputTarget target;
  uint32_t level = kDefaultLevel;
  OutputTags tags;
  bool seekable = false;
  size_t maxInFlight = 0;
  std::unique_ptr<Chunk> filling;  // the rendering thread's, until submitted
  int64_t nextIndex = 0;
  uint64_t totalFrames = 0;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::unique_ptr<Chunk>> inFlight;  // in stream order
  std::vector<std::unique_ptr<Chunk>> spare;
  bool closing = false;
  bool failed = false;
  unsigned encodersRunning = 0;  // encoders may stop early when memory runs short
  std::string encodeError;       // a libFLAC failure, for the target once the threads stopped
  uint32_t minFrameBytes = 0;
  uint32_t maxFrameBytes = 0;
  Md5 md5;  // the hashing thread's until it stops
  std::vector<std::thread> threads;
};

}  // namespace pulsewell::render
