// Completion delivery, reset and close. A device's callbacks run on one thread at a time, in
// the order its buffers finished, and always with the layer's lock released, so a callback
// may write, prepare or unprepare headers, or reset or close its own device.
#include <algorithm>
#include <utility>

#include "platform/wave/edge_fade.h"
#include "platform/wave/wave_layer.h"

namespace pulsewell::platform::wave_detail {

namespace {

void Destroy(WaveOutDevice* device) {
  SDL_FreeAudioStream(device->stream);
  delete device;
}

// Queued buffers or converted frames still to be heard. The converter is flushed as soon as
// the queue runs dry, so a held tail shows up as available frames.
bool HasSoundLeft(const WaveOutDevice* device) {
  if (device->paused) return false;
  if (!device->queue.Empty() || !device->flushed || device->heldFrames > 0) return true;
  if (SDL_AudioStreamAvailable(device->stream) > 0) return true;
  return device->resampler && device->resampler->Available() > 0;
}

bool DeliveringHere(const WaveOutDevice& device) {
  return device.delivering && device.deliverer == std::this_thread::get_id();
}

}  // namespace

Layer& TheLayer() {
  static Layer& layer = *new Layer;
  return layer;
}

bool IsOpen(const Layer& layer, HWAVEOUT device) {
  return device != nullptr &&
         std::find(layer.devices.begin(), layer.devices.end(), device) != layer.devices.end();
}

WaveOutDevice* NextUndelivered(const Layer& layer) {
  for (WaveOutDevice* device : layer.devices) {
    if (!device->done.Empty() && !device->delivering) return device;
  }
  return nullptr;
}

bool DeliverDevice(Layer& layer, std::unique_lock<std::mutex>& lock, WaveOutDevice* device) {
  const bool nested = DeliveringHere(*device);
  if (!nested) {
    layer.changed.wait(lock, [device] { return !device->delivering; });
    device->delivering = true;
    device->deliverer = std::this_thread::get_id();
  }
  while (!device->closed && !device->done.Empty()) {
    WAVEHDR* header = device->done.Front();
    device->done.Pop();
    if (device->callback == nullptr) continue;
    const WaveOutProc callback = device->callback;
    const uintptr_t instance = device->instance;
    lock.unlock();
    callback(device, WOM_DONE, instance, reinterpret_cast<uintptr_t>(header), 0);
    lock.lock();
  }
  if (nested) return !device->closed;
  device->delivering = false;
  device->deliverer = std::thread::id();
  layer.changed.notify_all();
  if (!device->closed) return true;
  Destroy(device);  // closed by one of its own callbacks
  return false;
}

void DeliverAll(Layer& layer, std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (WaveOutDevice* device = NextUndelivered(layer)) {
      DeliverDevice(layer, lock, device);
      continue;
    }
    const bool busy = std::any_of(layer.devices.begin(), layer.devices.end(), [](auto* device) {
      return !device->done.Empty() && !DeliveringHere(*device);
    });
    if (!busy) return;
    layer.changed.wait(lock);  // another thread is delivering; its end notifies
  }
}

bool MixRealTime(int16_t* out, size_t frames) {
  Layer& layer = TheLayer();
  bool finished = false;
  bool audible = false;
  {
    std::lock_guard lock(layer.mutex);
    for (size_t at = 0; at < frames;) {
      at += MixBlock(layer, out + at * 2, frames - at, false);
    }
    finished = NextUndelivered(layer) != nullptr;
    audible = layer.tailFrames > 0 ||
              std::any_of(layer.devices.begin(), layer.devices.end(), HasSoundLeft);
    layer.resting = !audible;
  }
  if (finished) layer.changed.notify_all();
  return audible;
}

bool Resting() {
  Layer& layer = TheLayer();
  std::lock_guard lock(layer.mutex);
  return layer.resting;
}

bool EndRest(Layer& layer) {
  return std::exchange(layer.resting, false);
}

void ResetDevice(Layer& layer, std::unique_lock<std::mutex>& lock, WaveOutDevice* device) {
  CutDevice(layer, *device);
  device->heldAt = device->heldFrames = 0;
  while (!device->queue.Empty()) {
    WAVEHDR* header = device->queue.Front();
    device->queue.Pop();
    header->dwFlags = (header->dwFlags | WHDR_DONE) & ~WHDR_INQUEUE & ~kBreakBefore;
    device->done.Push(header);
  }
  device->breakNext = false;  // nothing is left for a new sound to follow
  device->offset = 0;
  SDL_AudioStreamClear(device->stream);
  if (device->resampler) device->resampler->Clear();
  device->flushed = true;
  DeliverDevice(layer, lock, device);
}

void CloseDevice(Layer& layer, std::unique_lock<std::mutex>& lock, WaveOutDevice* device) {
  // Finished buffers still get their WOM_DONE; a callback may close the device itself.
  if (!DeliverDevice(layer, lock, device)) return;
  CutDevice(layer, *device);  // what the converters still hold ends in a fade
  const bool nested = DeliveringHere(*device);
  layer.devices.erase(std::find(layer.devices.begin(), layer.devices.end(), device));
  if (layer.envelopeDevice == device) layer.envelopeDevice = nullptr;
  device->closed = true;
  const WaveOutProc callback = device->callback;
  const uintptr_t instance = device->instance;
  lock.unlock();
  if (callback != nullptr) callback(device, WOM_CLOSE, instance, 0, 0);
  lock.lock();
  if (!nested) Destroy(device);  // else the delivery that called us destroys it
}

}  // namespace pulsewell::platform::wave_detail
