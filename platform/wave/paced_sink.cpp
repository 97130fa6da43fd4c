// The null and file sinks: a thread that pulls the mixer at the real-time rate, against a
// steady clock so that the pace does not drift, and records when given a file. While the
// layer rests the thread sleeps until woken; the time it slept was silence, which a recording
// gets when the rest ends, so the file stays what would have been heard, moment for moment.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/wave/sink.h"
#include "platform/wave/wav_file_writer.h"
#include "platform/wave/wave_layer.h"
#include "platform/wave/wave_mixer.h"

namespace pulsewell::platform::wave_detail {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kPeriodFrames = 1024;

struct PacedSink {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;   // guarded by mutex
  bool woken = false;  // guarded by mutex: the layer's rest ended
  bool quiet = false;  // guarded by mutex: the thread rests
  std::condition_variable quietChanged;
  std::thread thread;
  WavFileWriter writer;  // used by the thread only while it runs
  bool recording = false;
};

// Never destroyed: a program may leave main while the thread runs.
PacedSink& TheSink() {
  static PacedSink& sink = *new PacedSink;
  return sink;
}

uint64_t FramesSince(Clock::time_point start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  return static_cast<uint64_t>(elapsed.count()) * kMixerRate / 1000000;
}

void RecordSilence(PacedSink& sink, uint64_t frames, std::vector<int16_t>* period) {
  std::fill(period->begin(), period->end(), int16_t{0});
  while (frames > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(frames, kPeriodFrames));
    sink.writer.Write(period->data(), n);
    frames -= n;
  }
}

void PacedSinkThreadProc() {
  PacedSink& sink = TheSink();
  std::vector<int16_t> period(kPeriodFrames * kMixerChannels);
  const Clock::time_point start = Clock::now();
  uint64_t frames = 0;
  std::unique_lock lock(sink.mutex);
  while (!sink.stop) {
    lock.unlock();
    const bool audible = MixRealTime(period.data(), kPeriodFrames);
    if (sink.recording) sink.writer.Write(period.data(), kPeriodFrames);
    frames += kPeriodFrames;
    lock.lock();
    if (!audible) {
      sink.quiet = true;
      sink.quietChanged.notify_all();
      sink.wake.wait(lock, [&sink] { return sink.stop || sink.woken; });
      sink.quiet = false;
      sink.woken = false;
      if (sink.stop) break;
      // Catch the clock up with the silence of the rest; the sound that ended it follows at
      // once, from its first frame.
      const uint64_t now = FramesSince(start);
      if (now > frames) {
        lock.unlock();
        if (sink.recording) RecordSilence(sink, now - frames, &period);
        frames = now;
        lock.lock();
      }
    }
    const auto due = start + std::chrono::microseconds(frames * 1000000 / kMixerRate);
    sink.wake.wait_until(lock, due, [&sink] { return sink.stop; });
  }
}

}  // namespace

bool StartPacedSink(const std::string& path, std::string* error) {
  PacedSink& sink = TheSink();
  sink.recording = !path.empty();
  if (sink.recording && !sink.writer.Open(path, error)) return false;
  {
    std::lock_guard lock(sink.mutex);  // a late wake of the last run may race this
    sink.stop = false;
    sink.woken = false;
  }
  try {
    sink.thread = std::thread(PacedSinkThreadProc);
  } catch (const std::system_error& e) {
    *error = std::string("cannot start the sink thread: ") + e.what();
    if (sink.recording) sink.writer.Close();
    return false;
  }
  return true;
}

void StopPacedSink() {
  PacedSink& sink = TheSink();
  if (!sink.thread.joinable()) return;
  {
    std::lock_guard lock(sink.mutex);
    sink.stop = true;
  }
  sink.wake.notify_all();
  sink.thread.join();
  if (sink.recording) sink.writer.Close();
  sink.recording = false;
}

void AwaitPacedSinkQuiet() {
  PacedSink& sink = TheSink();
  std::unique_lock lock(sink.mutex);
  if (!sink.thread.joinable()) return;
  sink.quietChanged.wait_for(lock, std::chrono::seconds(1), [&sink] { return sink.quiet; });
}

void WakePacedSink() {
  PacedSink& sink = TheSink();
  {
    std::lock_guard lock(sink.mutex);
    sink.woken = true;
  }
  sink.wake.notify_all();
}

}  // namespace pulsewell::platform::wave_detail
