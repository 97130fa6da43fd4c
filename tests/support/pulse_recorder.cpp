/*
 * Runs parec as a child process that writes raw samples into a pipe, and collects them on a reader
 * thread. The reader appends whole frames under the mutex and wakes AwaitFrames, while Snapshot
 * copies what is there. Stop ends the child first, so that the pipe reaches its end and the reader
 * leaves its loop; then it joins the thread and closes the pipe.
 */
#include "tests/support/pulse_recorder.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace pulsewell::test {

PulseRecorder::~PulseRecorder() {
  if (pid > 0) Stop();
}

bool PulseRecorder::Start(const std::string& source, std::string* error) {
  int fds[2];
  if (::pipe(fds) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  const std::string device = "--device=" + source;
  const char* argv[] = {"parec",        "--raw",        "--format=s16le",
                        "--rate=44100", "--channels=2", "--latency-msec=20",
                        device.c_str(), nullptr};
  const int failed =
      posix_spawnp(&pid, "parec", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or read would not report the end of the pipe after parec
  // exits.
  close(fds[1]);
  // posix_spawnp returns the error number instead of setting errno.
  if (failed != 0) {
    close(fds[0]);
    pid = -1;
    *error = std::string("cannot run parec: ") + std::strerror(failed);
    return false;
  }
  // Set before the thread starts, because the thread reads it.
  pipe = fds[0];
  reader = std::thread(&PulseRecorder::ReadThreadProc, this);
  return true;
}

void PulseRecorder::ReadThreadProc() {
  char buffer[4096];
  std::vector<char> pending;
  for (;;) {
    const ssize_t n = read(pipe, buffer, sizeof buffer);
    if (n <= 0) break;
    pending.insert(pending.end(), buffer, buffer + n);
    // A read may stop in the middle of a 4-byte frame. With 10 bytes pending, 8 are taken and 2
    // wait for the next read, so the channels never swap.
    const size_t whole = pending.size() / 4 * 4;
    {
      std::lock_guard lock(mutex);
      for (size_t i = 0; i < whole; i += 2) {
        int16_t sample;
        // Copied bytewise, as the buffer is plain chars with no promise of alignment for int16_t.
        std::memcpy(&sample, pending.data() + i, 2);
        samples.push_back(sample);
      }
    }
    grown.notify_all();
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(whole));
  }
  {
    // Set under the mutex so that a waiter cannot miss it between testing its condition and going
    // to sleep.
    std::lock_guard lock(mutex);
    ended = true;
  }
  grown.notify_all();
}

size_t PulseRecorder::FramesRecorded() {
  std::lock_guard lock(mutex);
  return samples.size() / 2;
}

bool PulseRecorder::AwaitFrames(size_t frames) {
  std::unique_lock lock(mutex);
  grown.wait_for(lock, std::chrono::seconds(30),
                 [&] { return ended || samples.size() / 2 >= frames; });
  // Counted again, since the wait also ends on timeout or when the recording is over.
  return samples.size() / 2 >= frames;
}

std::vector<int16_t> PulseRecorder::Snapshot() {
  std::lock_guard lock(mutex);
  return samples;
}

std::vector<int16_t> PulseRecorder::Stop() {
  // A second call skips this and returns the same samples.
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  // The reader first drains what parec left in the pipe, so closing it earlier would lose the
  // tail.
  if (reader.joinable()) reader.join();
  if (pipe >= 0) close(pipe);
  pipe = -1;
  std::lock_guard lock(mutex);
  return samples;
}

std::string PulseMonitorFromEnvironment(std::string* why) {
  const char* monitor = std::getenv("PULSEWELL_PULSE_MONITOR");
  const char* server = std::getenv("PULSE_SERVER");
  if (monitor == nullptr || *monitor == '\0' || server == nullptr || *server == '\0') {
    *why =
        "PULSE_SERVER and PULSEWELL_PULSE_MONITOR are not set: run this test through "
        "scripts/with-services (e.g. scripts/with-services ctest -L e2e)";
    return "";
  }
  return monitor;
}

}  // namespace pulsewell::test
