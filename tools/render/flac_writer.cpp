#include "tools/render/flac_writer.h"

#include <FLAC/stream_encoder.h>
#include <sched.h>

#include <algorithm>
#include <bit>

#include "tools/render/flac_stream.h"

namespace pulsewell::render {

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kBits = 16;
constexpr unsigned kMaxWorkers = 8;
// Level 1 of 0-8: the same noise in both ears makes adaptive mid-side coding worth nearly
// all that the slow levels gain, at the speed of the fastest.
constexpr uint32_t kCompressionLevel = 1;

// FLAC hashes the samples as little-endian 16-bit words, which the buffers already are.
static_assert(std::endian::native == std::endian::little);

struct EncoderDeleter {
  void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};
using Encoder = std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter>;

// What the encoder's write callback appends to: one chunk's frames, renumbered.
struct FrameSink {
  std::vector<uint8_t>& out;
  uint32_t firstNumber;
  uint32_t minBytes = UINT32_MAX;
  uint32_t maxBytes = 0;
};

FLAC__StreamEncoderWriteStatus WriteFrameProc(const FLAC__StreamEncoder* /*encoder*/,
                                              const FLAC__byte buffer[], size_t bytes,
                                              uint32_t samples, uint32_t currentFrame,
                                              void* clientData) {
  // The chunk's own stream header (samples == 0) is not wanted: the stream has one.
  if (samples == 0) return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  auto& sink = *static_cast<FrameSink*>(clientData);
  const size_t written =
      AppendRenumberedFlacFrame(buffer, bytes, sink.firstNumber + currentFrame, sink.out);
  if (written == 0) return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  sink.minBytes = std::min(sink.minBytes, static_cast<uint32_t>(written));
  sink.maxBytes = std::max(sink.maxBytes, static_cast<uint32_t>(written));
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
  // The affinity mask, not the machine: a process pinned to two CPUs gets two workers.
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return std::clamp(static_cast<unsigned>(count), 1u, kMaxWorkers);
}

FlacWriter::~FlacWriter() {
  {
    std::lock_guard lock(lock_);
    failed_ = true;  // stop at once; the target abandons the file
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool FlacWriter::Open(const std::string& path, int64_t frames, unsigned workers) {
  if (!target_.Open(path)) return false;
  seekable_ = target_.Seekable();
  const std::vector<uint8_t> header =
      FlacStreamHeader(StreamInfo(static_cast<uint64_t>(frames)), FLAC__VENDOR_STRING);
  if (!target_.WriteAll(header.data(), header.size())) return false;
  workers = std::max(workers, 1u);
  maxInFlight_ = workers + 2;
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { EncodeThreadProc(); });
  // The MD5 goes in STREAMINFO at the end, which a pipe cannot take back.
  if (seekable_) threads_.emplace_back([this] { HashThreadProc(); });
  threads_.emplace_back([this] { WriteThreadProc(); });
  return true;
}

bool FlacWriter::Write(const int16_t* interleaved, size_t frames) {
  while (frames > 0) {
    if (filling_ == nullptr) {
      std::unique_lock lock(lock_);
      changed_.wait(lock, [this] { return inFlight_.size() < maxInFlight_ || failed_; });
      if (failed_) return false;
      if (spare_.empty()) {
        filling_ = std::make_unique<Chunk>();
      } else {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (filling_->samples.capacity() == 0) filling_->samples.reserve(kChannels * kChunkFrames);
    const size_t room = kChunkFrames - filling_->samples.size() / kChannels;
    const size_t take = std::min(room, frames);
    filling_->samples.insert(filling_->samples.end(), interleaved, interleaved + kChannels * take);
    interleaved += kChannels * take;
    frames -= take;
    totalFrames_ += take;
    if (take == room) Submit();
  }
  return true;
}

void FlacWriter::Submit() {
  Chunk& chunk = *filling_;
  chunk.index = nextIndex_++;
  chunk.claimed = chunk.encoded = chunk.written = false;
  chunk.hashed = !seekable_;
  {
    std::lock_guard lock(lock_);
    inFlight_.push_back(std::move(filling_));
  }
  changed_.notify_all();
}

bool FlacWriter::Finish() {
  if (filling_ != nullptr && !filling_->samples.empty()) Submit();
  {
    std::lock_guard lock(lock_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  if (!encodeError_.empty()) return target_.Fail(encodeError_);
  return !failed_;
}

bool FlacWriter::Commit() {
  if (seekable_) {
    FlacStreamInfo info = StreamInfo(totalFrames_);
    info.minFrameBytes = minFrameBytes_;
    info.maxFrameBytes = maxFrameBytes_;
    info.md5 = md5_.Finish();
    const auto bytes = FlacStreamInfoBytes(info);
    if (!target_.WriteAllAt(bytes.data(), bytes.size(), kFlacStreamInfoOffset)) return false;
  }
  return target_.Commit();
}

bool FlacWriter::Encode(Chunk& chunk, std::string& reason) const {
  const Encoder encoder(FLAC__stream_encoder_new());
  if (encoder == nullptr) {
    reason = "out of memory for the FLAC encoder";
    return false;
  }
  const size_t frames = chunk.samples.size() / kChannels;
  FLAC__StreamEncoder* e = encoder.get();
  FLAC__stream_encoder_set_channels(e, kChannels);
  FLAC__stream_encoder_set_bits_per_sample(e, kBits);
  FLAC__stream_encoder_set_sample_rate(e, kRate);
  FLAC__stream_encoder_set_compression_level(e, kCompressionLevel);
  FLAC__stream_encoder_set_blocksize(e, kBlockFrames);
  // libFLAC's public interface cannot switch off its own MD5 of the chunk, which goes unused:
  // the stream's is the hashing thread's.
  FLAC__stream_encoder_set_total_samples_estimate(e, frames);

  FrameSink sink{chunk.flac, static_cast<uint32_t>(chunk.index * (kChunkFrames / kBlockFrames))};
  const FLAC__StreamEncoderInitStatus status =
      FLAC__stream_encoder_init_stream(e, WriteFrameProc, nullptr, nullptr, nullptr, &sink);
  if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    reason = std::string("FLAC encoder: ") + FLAC__StreamEncoderInitStatusString[status];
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
  encoded = FLAC__stream_encoder_finish(e) && encoded;
  if (!encoded) {
    reason = std::string("FLAC encoder: ") +
             FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(e)];
    return false;
  }
  chunk.minFrameBytes = sink.minBytes;
  chunk.maxFrameBytes = sink.maxBytes;
  return true;
}

void FlacWriter::ReleaseDone() {
  while (!inFlight_.empty() && inFlight_.front()->hashed && inFlight_.front()->written) {
    std::unique_ptr<Chunk> chunk = std::move(inFlight_.front());
    inFlight_.pop_front();
    chunk->samples.clear();
    chunk->flac.clear();
    spare_.push_back(std::move(chunk));
  }
}

FlacWriter::Chunk* FlacWriter::AwaitChunkWithout(std::unique_lock<std::mutex>& lock,
                                                 bool Chunk::*stage) {
  Chunk* chunk = nullptr;
  changed_.wait(lock, [&] {
    if (failed_) return true;
    for (const auto& waiting : inFlight_) {
      if (!((*waiting).*stage)) {
        chunk = waiting.get();
        return true;
      }
    }
    return closing_;
  });
  return failed_ ? nullptr : chunk;
}

void FlacWriter::EncodeThreadProc() {
  std::unique_lock lock(lock_);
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
    } else if (!failed_) {
      failed_ = true;
      encodeError_ = reason;
    }
    changed_.notify_all();
  }
}

void FlacWriter::HashThreadProc() {
  std::unique_lock lock(lock_);
  for (;;) {
    Chunk* chunk = AwaitChunkWithout(lock, &Chunk::hashed);
    if (chunk == nullptr) return;
    lock.unlock();
    md5_.Update(chunk->samples.data(), chunk->samples.size() * sizeof(int16_t));
    lock.lock();
    chunk->hashed = true;
    ReleaseDone();
    changed_.notify_all();
  }
}

void FlacWriter::WriteThreadProc() {
  std::unique_lock lock(lock_);
  for (;;) {
    Chunk* chunk = nullptr;
    changed_.wait(lock, [&] {
      if (failed_) return true;
      for (const auto& waiting : inFlight_) {
        if (!waiting->written) {
          if (waiting->encoded) chunk = waiting.get();
          return chunk != nullptr;  // the next one in order, once encoded
        }
      }
      return closing_;
    });
    if (failed_ || chunk == nullptr) return;
    lock.unlock();
    // On failure the target keeps the reason and abandons the file.
    const bool written = target_.WriteAll(chunk->flac.data(), chunk->flac.size());
    lock.lock();
    if (!written) {
      failed_ = true;
      changed_.notify_all();
      return;
    }
    chunk->written = true;
    if (minFrameBytes_ == 0 || chunk->minFrameBytes < minFrameBytes_) {
      minFrameBytes_ = chunk->minFrameBytes;
    }
    maxFrameBytes_ = std::max(maxFrameBytes_, chunk->maxFrameBytes);
    ReleaseDone();
    changed_.notify_all();
  }
}

}  // namespace pulsewell::render
