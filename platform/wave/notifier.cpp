// The notification thread of the real-time sinks: runs the completion callbacks of buffers
// the sink has finished, outside the layer's lock.
#include <system_error>
#include <thread>

#include "platform/wave/sink.h"
#include "platform/wave/wave_layer.h"

namespace pulsewell::platform::wave_detail {

namespace {

// Never destroyed: a program may leave main while it runs (std::thread's destructor would
// terminate the process).
std::thread& gNotifier = *new std::thread;

void NotifierThreadProc() {
  Layer& layer = TheLayer();
  std::unique_lock lock(layer.mutex);
  while (!layer.notifierStop) {
    if (WaveOutDevice* device = NextUndelivered(layer)) {
      DeliverDevice(layer, lock, device);
    } else {
      layer.changed.wait(lock);
    }
  }
}

}  // namespace

bool StartNotifier(std::string* error) {
  {
    std::lock_guard lock(TheLayer().mutex);
    TheLayer().notifierStop = false;
  }
  try {
    gNotifier = std::thread(NotifierThreadProc);
  } catch (const std::system_error& e) {
    *error = std::string("cannot start the notification thread: ") + e.what();
    return false;
  }
  return true;
}

void StopNotifier() {
  if (!gNotifier.joinable()) return;
  {
    std::lock_guard lock(TheLayer().mutex);
    TheLayer().notifierStop = true;
  }
  TheLayer().changed.notify_all();
  gNotifier.join();
}

}  // namespace pulsewell::platform::wave_detail
