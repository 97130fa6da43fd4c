// The output control: which sink feeds on the mixer, started on first use and stopped by
// ShutdownWaveOutput. Its own lock serialises starting and stopping; it is taken before the
// layer's lock, never after, and is not held while a sink thread waits for the layer.
#include "platform/wave/output_control.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/wave/sink.h"
#include "platform/wave/wave_debug.h"
#include "platform/wave/wave_layer.h"
#include "platform/wave/wave_mixer.h"

namespace pulsewell::platform {

namespace {

enum class Output { kNone, kManual, kPulse, kSdl, kPaced };

struct OutputControl {
  std::mutex mutex;
  // Written under mutex; read without it on the fast path of EnsureOutput, so that a
  // callback asking for the device count never waits for a shutdown that joins it.
  std::atomic<Output> output{Output::kNone};
  std::string lastError;  // guarded by mutex
};

// Never destroyed, like the layer: exit must not pull it from under a running sink.
OutputControl& TheOutputControl() {
  static OutputControl& control = *new OutputControl;
  return control;
}

void SetMode(bool manual, bool edgeFades) {
  std::lock_guard lock(wave_detail::TheLayer().mutex);
  wave_detail::TheLayer().manual = manual;
  wave_detail::TheLayer().edgeFades = edgeFades;
}

// The default: the sound server when one answers, else SDL (which may reach the same server
// later, or the system's own sound).
bool StartAnySink(Output* started, std::string* error) {
  std::string pulseError;
  if (wave_detail::StartPulseSink("", &pulseError)) {
    *started = Output::kPulse;
    return true;
  }
  wave_detail::WaveDebug("%s; playing through SDL", pulseError.c_str());
  *started = Output::kSdl;
  if (wave_detail::StartSdlSink(error)) return true;
  *error = pulseError + "; " + *error;
  return false;
}

bool StartRealTimeSink(Output* started, std::string* error) {
  wave_detail::SinkChoice choice;
  if (!wave_detail::ParseSinkChoice(std::getenv("PULSEWELL_AUDIO"), &choice, error)) return false;
  if (!wave_detail::StartNotifier(error)) return false;
  SetMode(false, true);
  bool ok = false;
  switch (choice.kind) {
    case wave_detail::SinkChoice::Kind::kAny:
      ok = StartAnySink(started, error);
      break;
    case wave_detail::SinkChoice::Kind::kPulse:
      ok = wave_detail::StartPulseSink(choice.sink, error);
      *started = Output::kPulse;
      break;
    case wave_detail::SinkChoice::Kind::kSdl:
      ok = wave_detail::StartSdlSink(error);
      *started = Output::kSdl;
      break;
    case wave_detail::SinkChoice::Kind::kNull:
    case wave_detail::SinkChoice::Kind::kFile:
      ok = wave_detail::StartPacedSink(choice.path, error);
      *started = Output::kPaced;
      break;
  }
  if (!ok) wave_detail::StopNotifier();
  return ok;
}

// Resets and closes every open device (lock held; released around callbacks).
void CloseEveryDevice(wave_detail::Layer& layer, std::unique_lock<std::mutex>& lock) {
  layer.refuseWrites = true;  // so a callback cannot queue again while its device closes
  while (!layer.devices.empty()) {
    WaveOutDevice* device = layer.devices.front();
    wave_detail::ResetDevice(layer, lock, device);
    if (wave_detail::IsOpen(layer, device)) wave_detail::CloseDevice(layer, lock, device);
  }
  layer.refuseWrites = false;
}

}  // namespace

namespace wave_detail {

bool EnsureOutput() {
  OutputControl& control = TheOutputControl();
  if (control.output.load(std::memory_order_acquire) != Output::kNone) return true;
  std::lock_guard lock(control.mutex);
  if (control.output != Output::kNone) return true;
  std::string error;
  Output started = Output::kNone;
  if (!StartRealTimeSink(&started, &error)) {
    control.lastError = error;
    WaveDebug("the audio output cannot start: %s", error.c_str());
    return false;
  }
  control.output = started;
  control.lastError.clear();
  return true;
}

void WakeSink() {
  // Read without the lock: a stopping sink ignores the wake, and the next start begins awake.
  const Output output = TheOutputControl().output.load(std::memory_order_acquire);
  if (output == Output::kPulse) WakePulseSink();
  if (output == Output::kSdl) WakeSdlSink();
  if (output == Output::kPaced) WakePacedSink();
}

void RetitleSink() {
  // As WakeSink: a sink that starts later reads the title itself.
  if (TheOutputControl().output.load(std::memory_order_acquire) == Output::kPulse) {
    RetitlePulseSink();
  }
}

}  // namespace wave_detail

void UseManualMixer(EdgeFades fades) {
  OutputControl& control = TheOutputControl();
  std::lock_guard lock(control.mutex);
  if (control.output != Output::kNone && control.output != Output::kManual) {
    wave_detail::WaveDebug("the manual mixer was asked for while a sink runs; ignored");
    return;
  }
  control.output = Output::kManual;
  SetMode(true, fades == EdgeFades::kOn);
}

size_t PullMixer(int16_t* out, size_t frames) {
  wave_detail::Layer& layer = wave_detail::TheLayer();
  std::unique_lock lock(layer.mutex);
  if (!layer.manual) return 0;
  size_t at = 0;
  while (at < frames) {
    at += wave_detail::MixBlock(layer, out + at * kMixerChannels, frames - at, true);
    wave_detail::DeliverAll(layer, lock);
  }
  return frames;
}

void ShutdownWaveOutput() {
  OutputControl& control = TheOutputControl();
  std::lock_guard controlLock(control.mutex);
  wave_detail::Layer& layer = wave_detail::TheLayer();
  std::unique_lock lock(layer.mutex);
  const Output output = control.output;
  if (output == Output::kPulse || output == Output::kSdl || output == Output::kPaced) {
    // The fades of the devices cut here, and of those cut just before, are heard before the
    // sink stops.
    CloseEveryDevice(layer, lock);
    lock.unlock();
    if (output == Output::kPulse) {
      wave_detail::AwaitPulseSinkQuiet();
      wave_detail::StopPulseSink();
    } else if (output == Output::kSdl) {
      wave_detail::AwaitSdlSinkQuiet();
      wave_detail::StopSdlSink();
    } else {
      wave_detail::AwaitPacedSinkQuiet();
      wave_detail::StopPacedSink();
    }
    wave_detail::StopNotifier();
    lock.lock();
  }
  CloseEveryDevice(layer, lock);
  layer.manual = false;
  layer.edgeFades = false;
  layer.resting = false;
  std::fill(layer.tail.begin(), layer.tail.end(), 0);
  layer.tailAt = layer.tailFrames = 0;
  control.output = Output::kNone;
}

std::string LastWaveOutputError() {
  OutputControl& control = TheOutputControl();
  std::lock_guard lock(control.mutex);
  return control.lastError;
}

}  // namespace pulsewell::platform
