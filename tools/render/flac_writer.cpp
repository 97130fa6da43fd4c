#include "tools/render/flac_writer.h"

#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <bit>
#include <new>
#include <system_error>

#include "tools/render/flac_stream.h"
#include "tools/render/usable_cpus.h"

namespace pulsewell::render {

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kBits = 16;
constexpr unsigned kMaxWorkers = 8;
constexpr const char* kOutOfMemory = "out of memory";

// FLAC hashes the samples as little-endian 16-bit words, which the buffers already are.
static_assert(std::endian::native == std::endian::little);

struct EncoderDeleter {
  void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};
using Encoder = std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter>;

// What the encoder's write callback appends to: one chunk's coded frames, renumbered.
struct EncodedChunk {
  std::vector<uint8_t>& out;
  uint32_t firstNumber;
  uint32_t minBytes = UINT32_MAX;
  uint32_t maxBytes = 0;
  bool outOfMemory = false;
};

FLAC__StreamEncoderWriteStatus WriteFrameProc(const FLAC__StreamEncoder* /*encoder*/,
                                              const FLAC__byte buffer[], size_t bytes,
                                              uint32_t samples, uint32_t currentFrame,
                                              void* clientData) {
  // The chunk's own stream header (samples == 0) is not wanted: the stream has one.
  if (samples == 0) return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  auto& encoded = *static_cast<EncodedChunk*>(clientData);
  size_t written = 0;
  try {  // nothing may unwind through libFLAC
    written =
        AppendRenumberedFlacFrame(buffer, bytes, encoded.firstNumber + currentFrame, encoded.out);
  } catch (const std::bad_alloc&) {
    encoded.outOfMemory = true;
  }
  if (written == 0) return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  encoded.minBytes = std::min(encoded.minBytes, static_cast<uint32_t>(written));
  encoded.maxBytes = std::max(encoded.maxBytes, static_cast<uint32_t>(written));
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FlacStreamInfo StreamInfo(uint64_t totalFrames) {
  FlacStreamInfo info;
  info.minBlockFrames = FlacWriter::kBlockFrames;
  info.maxBlockFrames = FlacWriter::kBlockFrames;
  info.sampleRate = kRate;
  info.channels = kChannels;
  info.bitsPerSample = kBits;
  info.totalFrames = totalFrames;
  return info;
}

}  // namespace

unsigned FlacWriter::DefaultWorkers() {
  return std::clamp(static_cast<unsigned>(UsableCpus()), 1u, kMaxWorkers);
}

FlacWriter::~FlacWriter() {
  {
    std::lock_guard lock(mutex);
    failed = true;  // stop at once; the target abandons the file
  }
  changed.notify_all();
  for (std::thread& thread : threads) thread.join();
}

bool FlacWriter::Open(const std::string& path, int64_t frames, unsigned workers) {
  if (!target.Open(path)) return false;
  seekable = target.Seekable();
  std::vector<std::string> comments;
  if (!tags.title.empty()) comments.push_back("TITLE=" + tags.title);
  if (!tags.comment.empty()) comments.push_back("COMMENT=" + tags.comment);
  const std::vector<uint8_t> header =
      FlacStreamHeader(StreamInfo(static_cast<uint64_t>(frames)), FLAC__VENDOR_STRING, comments);
  if (!target.WriteAll(header.data(), header.size())) return false;
  StartThreads(std::max(workers, 1u));
  return true;
}

bool FlacWriter::StartThread(void (FlacWriter::*proc)()) {
  try {
    threads.emplace_back([this, proc] { (this->*proc)(); });
    return true;
  } catch (const std::system_error&) {  // no thread to be had
    return false;
  } catch (const std::bad_alloc&) {  // no memory for its state
    return false;
  }
}

void FlacWriter::StartThreads(unsigned workers) {
  // Memory first: every chunk the pipeline will use, as many as fit (one is the rendering
  // thread's, filling); then the threads, as many as can be had.
  const size_t chunks = AllocateChunks(workers + 3);
  bool pipeline = chunks >= 2 && StartThread(&FlacWriter::WriteThreadProc);
  // The MD5 goes in STREAMINFO at the end, which a pipe cannot take back.
  if (pipeline && seekable) pipeline = StartThread(&FlacWriter::HashThreadProc);
  unsigned encoders = 0;
  while (pipeline && encoders < std::min<size_t>(workers, chunks - 1)) {
    // Counted before it starts: an encoder short of memory asks how many others run.
    {
      std::lock_guard lock(mutex);
      ++encodersRunning;
    }
    if (!StartThread(&FlacWriter::EncodeThreadProc)) {
      std::lock_guard lock(mutex);
      --encodersRunning;
      break;
    }
    ++encoders;
  }
  if (encoders > 0) {
    maxInFlight = chunks - 1;
    return;
  }
  // No pipeline: Submit encodes each chunk in place, in the one chunk kept.
  StopThreads();
  if (spare.size() > 1) spare.resize(1);
  maxInFlight = 1;
}

size_t FlacWriter::AllocateChunks(size_t wanted) {
  try {
    while (spare.size() < wanted) {
      // Both buffers up front, so that encoding a chunk allocates nothing more of its own.
      auto chunk = std::make_unique<Chunk>();
      chunk->samples.reserve(kChannels * kChunkFrames);
      chunk->flac.reserve(kMaxChunkFlacBytes);
      spare.push_back(std::move(chunk));
    }
  } catch (const std::bad_alloc&) {
    // Fewer chunks in flight: a slower render, not a failed one.
  }
  return spare.size();
}

void FlacWriter::StopThreads() {
  {
    std::lock_guard lock(mutex);
    closing = true;
  }
  changed.notify_all();
  for (std::thread& thread : threads) thread.join();
  threads.clear();
}

bool FlacWriter::Write(const int16_t* interleaved, size_t frames) {
  while (frames > 0) {
    if (filling == nullptr && !TakeChunk()) return false;
    const size_t room = kChunkFrames - filling->samples.size() / kChannels;
    const size_t take = std::min(room, frames);
    filling->samples.insert(filling->samples.end(), interleaved, interleaved + kChannels * take);
    interleaved += kChannels * take;
    frames -= take;
    totalFrames += take;
    if (take == room) Submit();
  }
  return true;
}

bool FlacWriter::TakeChunk() {
  std::unique_lock lock(mutex);
  changed.wait(lock, [this] { return inFlight.size() < maxInFlight || failed; });
  if (failed) return false;
  if (spare.empty()) {  // none could be allocated
    failed = true;
    encodeError = kOutOfMemory;
    return false;
  }
  filling = std::move(spare.back());
  spare.pop_back();
  return true;
}

void FlacWriter::Submit() {
  Chunk& chunk = *filling;
  chunk.index = nextIndex++;
  chunk.claimed = chunk.encoded = chunk.written = false;
  chunk.hashed = !seekable;
  if (threads.empty()) {
    ProcessInPlace(chunk);
    chunk.samples.clear();
    chunk.flac.clear();
    std::lock_guard lock(mutex);
    spare.push_back(std::move(filling));
    return;
  }
  {
    std::lock_guard lock(mutex);
    inFlight.push_back(std::move(filling));
  }
  changed.notify_all();
}

void FlacWriter::ProcessInPlace(Chunk& chunk) {
  if (failed) return;
  std::string reason;
  if (!Encode(chunk, reason)) {
    failed = true;
    encodeError = reason;
    return;
  }
  if (seekable) md5.Update(chunk.samples.data(), chunk.samples.size() * sizeof(int16_t));
  if (!target.WriteAll(chunk.flac.data(), chunk.flac.size())) {
    failed = true;
    return;
  }
  NoteFrameSizes(chunk);
}

void FlacWriter::NoteFrameSizes(const Chunk& chunk) {
  if (minFrameBytes == 0 || chunk.minFrameBytes < minFrameBytes) {
    minFrameBytes = chunk.minFrameBytes;
  }
  maxFrameBytes = std::max(maxFrameBytes, chunk.maxFrameBytes);
}

bool FlacWriter::Finish() {
  if (filling != nullptr && !filling->samples.empty()) Submit();
  StopThreads();
  if (!encodeError.empty()) return target.Fail(encodeError);
  return !failed;
}

bool FlacWriter::Commit() {
  if (seekable) {
    FlacStreamInfo info = StreamInfo(totalFrames);
    info.minFrameBytes = minFrameBytes;
    info.maxFrameBytes = maxFrameBytes;
    info.md5 = md5.Finish();
    const auto bytes = FlacStreamInfoBytes(info);
    if (!target.WriteAllAt(bytes.data(), bytes.size(), kFlacStreamInfoOffset)) return false;
  }
  return target.Commit();
}

bool FlacWriter::Encode(Chunk& chunk, std::string& reason) const {
  const Encoder encoder(FLAC__stream_encoder_new());
  if (encoder == nullptr) {
    reason = kOutOfMemory;
    return false;
  }
  const size_t frames = chunk.samples.size() / kChannels;
  FLAC__StreamEncoder* e = encoder.get();
  FLAC__stream_encoder_set_channels(e, kChannels);
  FLAC__stream_encoder_set_bits_per_sample(e, kBits);
  FLAC__stream_encoder_set_sample_rate(e, kRate);
  FLAC__stream_encoder_set_compression_level(e, level);
  FLAC__stream_encoder_set_blocksize(e, kBlockFrames);
  // libFLAC's public interface cannot switch off its own MD5 of the chunk, which goes unused:
  // the stream's is the hashing thread's.
  FLAC__stream_encoder_set_total_samples_estimate(e, frames);

  EncodedChunk coded{chunk.flac,
                     static_cast<uint32_t>(chunk.index * (kChunkFrames / kBlockFrames))};
  const FLAC__StreamEncoderInitStatus status =
      FLAC__stream_encoder_init_stream(e, WriteFrameProc, nullptr, nullptr, nullptr, &coded);
  if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    reason = FLAC__stream_encoder_get_state(e) == FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR
                 ? kOutOfMemory
                 : std::string("FLAC encoder: ") + FLAC__StreamEncoderInitStatusString[status];
    return false;
  }
  FLAC__int32 block[kChannels * kBlockFrames];
  bool encoded = true;
  for (size_t done = 0; done < frames && encoded; done += kBlockFrames) {
    const size_t count = std::min<size_t>(kBlockFrames, frames - done);
    const int16_t* from = chunk.samples.data() + kChannels * done;
    std::copy(from, from + kChannels * count, block);
    encoded = FLAC__stream_encoder_process_interleaved(e, block, static_cast<uint32_t>(count));
  }
  // Read before finishing: finish leaves every encoder uninitialized, which says nothing.
  FLAC__StreamEncoderState state = FLAC__stream_encoder_get_state(e);
  const bool finished = FLAC__stream_encoder_finish(e);
  if (!encoded || !finished) {
    // A failure in finish's last frames (nothing here verifies, and the frames' callback
    // reports its own) is the encoder running short of memory, as under a memory limit.
    if (encoded && state == FLAC__STREAM_ENCODER_OK)
      state = FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR;
    reason = coded.outOfMemory || state == FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR
                 ? kOutOfMemory
                 : std::string("FLAC encoder: ") + FLAC__StreamEncoderStateString[state];
    return false;
  }
  chunk.minFrameBytes = coded.minBytes;
  chunk.maxFrameBytes = coded.maxBytes;
  return true;
}

void FlacWriter::ReleaseDone() {
  while (!inFlight.empty() && inFlight.front()->hashed && inFlight.front()->written) {
    std::unique_ptr<Chunk> chunk = std::move(inFlight.front());
    inFlight.pop_front();
    chunk->samples.clear();
    chunk->flac.clear();
    spare.push_back(std::move(chunk));
  }
}

FlacWriter::Chunk* FlacWriter::AwaitChunkWithout(std::unique_lock<std::mutex>& lock,
                                                 bool Chunk::*stage) {
  Chunk* chunk = nullptr;
  changed.wait(lock, [&] {
    if (failed) return true;
    for (const auto& waiting : inFlight) {
      if (!((*waiting).*stage)) {
        chunk = waiting.get();
        return true;
      }
    }
    return closing;
  });
  return failed ? nullptr : chunk;
}

void FlacWriter::EncodeThreadProc() {
  std::unique_lock lock(mutex);
  for (;;) {
    Chunk* chunk = AwaitChunkWithout(lock, &Chunk::claimed);
    if (chunk == nullptr) return;
    chunk->claimed = true;
    lock.unlock();
    std::string reason;
    const bool encoded = Encode(*chunk, reason);
    lock.lock();
    if (encoded) {
      chunk->encoded = true;
    } else if (reason == kOutOfMemory && encodersRunning > 1) {
      // Memory is short: the chunk goes back to the others, and this encoder stops.
      chunk->claimed = false;
      chunk->flac.clear();
      --encodersRunning;
      changed.notify_all();
      return;
    } else if (reason == kOutOfMemory && !spare.empty()) {
      // The last encoder is short of memory: the spare chunks make room for it, and fewer
      // chunks are in flight from now on (the next is taken once one is released).
      spare.clear();
      maxInFlight = std::max<size_t>(inFlight.size(), 1);
      chunk->claimed = false;
      chunk->flac.clear();
    } else if (!failed) {
      failed = true;
      encodeError = reason;
    }
    changed.notify_all();
  }
}

void FlacWriter::HashThreadProc() {
  std::unique_lock lock(mutex);
  for (;;) {
    Chunk* chunk = AwaitChunkWithout(lock, &Chunk::hashed);
    if (chunk == nullptr) return;
    lock.unlock();
    md5.Update(chunk->samples.data(), chunk->samples.size() * sizeof(int16_t));
    lock.lock();
    chunk->hashed = true;
    ReleaseDone();
    changed.notify_all();
  }
}

void FlacWriter::WriteThreadProc() {
  std::unique_lock lock(mutex);
  for (;;) {
    Chunk* chunk = nullptr;
    changed.wait(lock, [&] {
      if (failed) return true;
      for (const auto& waiting : inFlight) {
        if (!waiting->written) {
          if (waiting->encoded) chunk = waiting.get();
          return chunk != nullptr;  // the next one in order, once encoded
        }
      }
      return closing;
    });
    if (failed || chunk == nullptr) return;
    lock.unlock();
    // On failure the target keeps the reason and abandons the file.
    const bool written = target.WriteAll(chunk->flac.data(), chunk->flac.size());
    lock.lock();
    if (!written) {
      failed = true;
      changed.notify_all();
      return;
    }
    chunk->written = true;
    NoteFrameSizes(*chunk);
    ReleaseDone();
    changed.notify_all();
  }
}

}  // namespace pulsewell::render
