// The null and file sinks: a thread that pulls the mixer at the real-time rate, against a
// steady clock so that the pace does not drift, and records when given a file.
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

namespace platform::wave_detail {

namespace {

constexpr size_t kPeriodFrames = 1024;

struct PacedSink {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;  // guarded by mutex
  std::thread thread;
  WavFileWriter writer;  // used by the thread only while it runs
  bool recording = false;
};

PacedSink gSink;

void PacedSinkThreadProc() {
  using Clock = std::chrono::steady_clock;
  std::vector<int16_t> period(kPeriodFrames * kMixerChannels);
  const Clock::time_point start = Clock::now();
  uint64_t frames = 0;
  std::unique_lock lock(gSink.mutex);
  while (!gSink.stop) {
    lock.unlock();
    MixRealTime(period.data(), kPeriodFrames);
    if (gSink.recording) gSink.writer.Write(period.data(), kPeriodFrames);
    frames += kPeriodFrames;
    const auto due = start + std::chrono::microseconds(frames * 1000000 / kMixerRate);
    lock.lock();
    gSink.wake.wait_until(lock, due, [] { return gSink.stop; });
  }
}

}  // namespace

bool StartPacedSink(const std::string& path, std::string* error) {
  gSink.recording = !path.empty();
  if (gSink.recording && !gSink.writer.Open(path, error)) return false;
  gSink.stop = false;
  try {
    gSink.thread = std::thread(PacedSinkThreadProc);
  } catch (const std::system_error& e) {
    *error = std::string("cannot start the sink thread: ") + e.what();
    if (gSink.recording) gSink.writer.Close();
    return false;
  }
  return true;
}

void StopPacedSink() {
  if (!gSink.thread.joinable()) return;
  {
    std::lock_guard lock(gSink.mutex);
    gSink.stop = true;
  }
  gSink.wake.notify_all();
  gSink.thread.join();
  if (gSink.recording) gSink.writer.Close();
  gSink.recording = false;
}

}  // namespace platform::wave_detail
