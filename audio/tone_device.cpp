/*
 * Cycles a feeder's buffers through a wave output device. Queue sends a header out and lowers the
 * free count; the device's callback raises it again and wakes WaitForFreeBuffer. The count is
 * atomic because the two sides run on different threads.
 */
#include "audio/tone_device.h"

namespace pulsewell {

namespace {

constexpr uint32_t kHeaderSize = sizeof(platform::WAVEHDR);

}  // namespace

platform::MMRESULT ToneDevice::Open() {
  const platform::MMRESULT result =
      platform::waveOutOpen(&device, platform::WAVE_MAPPER, &kToneFormat, &OnDone,
                            reinterpret_cast<uintptr_t>(this), platform::CALLBACK_FUNCTION);
  // A null handle is what IsOpen and Close test, so Close after a failed open does nothing.
  if (result != platform::MMSYSERR_NOERROR) device = nullptr;
  return result;
}

void ToneDevice::Queue(platform::WAVEHDR* header, std::optional<uint16_t> volume) {
  // A header on its second trip still carries the flag from its first.
  if ((header->dwFlags & platform::WHDR_PREPARED) != 0) {
    platform::waveOutUnprepareHeader(device, header, kHeaderSize);
  }
  if (volume) SetVolume(*volume);
  platform::waveOutPrepareHeader(device, header, kHeaderSize);
  platform::waveOutWrite(device, header, kHeaderSize);
  // The callback may already have counted this buffer back; the atomic add and subtract balance in
  // either order.
  freeBuffers.fetch_sub(1, std::memory_order_acq_rel);
}

void ToneDevice::SetVolume(uint16_t volume) {
  // Low word left, high word right: 0x8000 gives 0x80008000, and 0xFFFF still fits 32 bits.
  platform::waveOutSetVolume(device, volume + volume * 65536u);
}

void ToneDevice::Pause() {
  platform::waveOutPause(device);
}

void ToneDevice::Restart() {
  platform::waveOutRestart(device);
}

void ToneDevice::Reset() {
  platform::waveOutReset(device);
}

void ToneDevice::Break() {
  platform::waveOutBreak(device);
}

void ToneDevice::SetEnvelope(const platform::MixEnvelope& envelope) {
  platform::SetMixEnvelope(device, envelope);
}

void ToneDevice::Close(std::span<platform::WAVEHDR* const> headers) {
  if (device == nullptr) return;
  // Queued buffers must come back first: a header still queued cannot be unprepared.
  platform::waveOutReset(device);
  for (platform::WAVEHDR* header : headers) {
    if ((header->dwFlags & platform::WHDR_PREPARED) != 0) {
      platform::waveOutUnprepareHeader(device, header, kHeaderSize);
    }
  }
  platform::waveOutClose(device);
  device = nullptr;
}

void ToneDevice::OnDone(platform::HWAVEOUT, uint32_t message, uintptr_t instance, uintptr_t param1,
                        uintptr_t) {
  if (message != platform::WOM_DONE) return;
  auto* self = reinterpret_cast<ToneDevice*>(instance);
  // The hook runs before the count rises, so a feeder waiting on the count cannot refill this
  // header under it.
  if (self->onDone != nullptr)
    self->onDone(self->doneContext, reinterpret_cast<platform::WAVEHDR*>(param1));
  self->freeBuffers.fetch_add(1, std::memory_order_release);
  { std::lock_guard lock(self->returnLock); }
  self->returned.NotifyAll();
}

bool ToneDevice::WaitForFreeBuffer() {
  std::unique_lock lock(returnLock);
  return returned.Wait(lock, [this] { return FreeBuffers() > 0; });
}

}  // namespace pulsewell
