// The wave output operations. Each validates its handle against the open devices under the
// layer's lock, so a stale or foreign handle is refused rather than followed.
#include <SDL_audio.h>

#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "platform/wave/edge_fade.h"
#include "platform/wave/output_control.h"
#include "platform/wave/sink.h"
#include "platform/wave/wave_debug.h"
#include "platform/wave/wave_layer.h"
#include "platform/wave/wave_mixer.h"

namespace pulsewell::platform {

namespace {

using wave_detail::Layer;
using wave_detail::TheLayer;

// Inclusive upper bound in FormatIsPlayable. It also keeps the rate well inside the int that
// NewFormatConverter casts it to.
constexpr uint32_t kMaxSourceRate = 192000;

// Accepts only PCM, mono or stereo, 8 or 16 bit, with a consistent block size and a rate from 1 to
// kMaxSourceRate. Opening relies on this check before it builds any converter.
bool FormatIsPlayable(const WAVEFORMATEX& format) {
  if (format.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (format.nChannels != 1 && format.nChannels != 2) return false;
  if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return false;
  // The frame size must match the other fields: 16-bit stereo needs 2 * 16 / 8 = 4, 8-bit mono
  // needs 1.
  if (format.nBlockAlign != format.nChannels * format.wBitsPerSample / 8) return false;
  return format.nSamplesPerSec > 0 && format.nSamplesPerSec <= kMaxSourceRate;
}

// Width and channels only; the rate is the RateConverter's job.
SDL_AudioStream* NewFormatConverter(const WAVEFORMATEX& format) {
  // The same rate goes in as source and destination, so SDL has no resampling to do.
  const int rate = static_cast<int>(format.nSamplesPerSec);
  return SDL_NewAudioStream(format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB,
                            static_cast<Uint8>(format.nChannels), rate, AUDIO_S16SYS,
                            static_cast<Uint8>(kMixerChannels), rate);
}

// The sink's wake-up goes out after the lock is released: the sdl sink's audio thread takes
// the layer's lock inside SDL's own.
MMRESULT WakeIfResting(Layer& layer, std::unique_lock<std::mutex>& lock) {
  // On this early return the caller still holds the lock; on the other path it has been released.
  // Callers must therefore touch neither the layer nor the device afterwards.
  if (!wave_detail::EndRest(layer)) return MMSYSERR_NOERROR;
  lock.unlock();
  wave_detail::WakeSink();
  return MMSYSERR_NOERROR;
}

// A null data pointer is accepted only with a length of zero, so an empty buffer is usable. A
// larger header size than WAVEHDR also passes.
bool HeaderIsUsable(const WAVEHDR* header, uint32_t headerSize) {
  return header != nullptr && headerSize >= sizeof(WAVEHDR) &&
         (header->lpData != nullptr || header->dwBufferLength == 0);
}

}  // namespace

MMRESULT waveOutOpen(HWAVEOUT* device, uint32_t deviceId, const WAVEFORMATEX* format,
                     WaveOutProc callback, uintptr_t instance, uint32_t flags) {
  if (device == nullptr || format == nullptr) return MMSYSERR_INVALPARAM;
  // waveOutGetNumDevs gives 0 or 1, so the only ids that get through are 0 and WAVE_MAPPER. With
  // no output, id 0 fails here, while WAVE_MAPPER goes on to fail at EnsureOutput.
  if (deviceId != WAVE_MAPPER && deviceId >= waveOutGetNumDevs()) return MMSYSERR_BADDEVICEID;
  if (flags != 0 && flags != CALLBACK_FUNCTION) return MMSYSERR_INVALPARAM;
  if (flags == CALLBACK_FUNCTION && callback == nullptr) return MMSYSERR_INVALPARAM;
  if (!FormatIsPlayable(*format)) return WAVERR_BADFORMAT;
  if (!wave_detail::EnsureOutput()) return MMSYSERR_NODRIVER;

  WaveOutDevice* opened = new (std::nothrow) WaveOutDevice;
  if (opened == nullptr) return MMSYSERR_NOMEM;
  try {
    // At the mixer's own rate the resampler stays null.
    if (format->nSamplesPerSec != kMixerRate)
      opened->resampler = std::make_unique<wave_detail::RateConverter>(format->nSamplesPerSec);
    // Allocated here, before the SDL stream exists, so the handler below has only the device to
    // delete.
    opened->held.resize(wave_detail::kFadeFrames * kMixerChannels);
  } catch (const std::bad_alloc&) {
    delete opened;
    return MMSYSERR_NOMEM;
  }
  opened->stream = NewFormatConverter(*format);
  if (opened->stream == nullptr) {
    wave_detail::WaveDebug("no converter for the format: %s", SDL_GetError());
    delete opened;
    return WAVERR_BADFORMAT;
  }
  // With flags of 0 a callback pointer is dropped even if one was passed, so later code need only
  // test for null.
  opened->callback = flags == CALLBACK_FUNCTION ? callback : nullptr;
  opened->instance = instance;
  opened->blockAlign = format->nBlockAlign;
  opened->sourceRate = format->nSamplesPerSec;
  Layer& layer = TheLayer();
  try {
    // The device joins the shared list only once its fields are filled in, since others holding
    // the lock can find it from then on.
    std::lock_guard lock(layer.mutex);
    layer.devices.push_back(opened);
  } catch (const std::bad_alloc&) {
    // A failed push_back leaves the list as it was, so nobody else knows the device and it can be
    // freed here without the lock.
    SDL_FreeAudioStream(opened->stream);
    delete opened;
    return MMSYSERR_NOMEM;
  }
  *device = opened;
  // Called with the lock released and the handle already stored, so the callback may itself call
  // wave functions, which take this non-recursive mutex.
  if (opened->callback != nullptr) opened->callback(opened, WOM_OPEN, instance, 0, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t headerSize) {
  Layer& layer = TheLayer();
  std::lock_guard lock(layer.mutex);
  if (!wave_detail::IsOpen(layer, device)) return MMSYSERR_INVALHANDLE;
  if (!HeaderIsUsable(header, headerSize)) return MMSYSERR_INVALPARAM;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t headerSize) {
  Layer& layer = TheLayer();
  std::lock_guard lock(layer.mutex);
  if (!wave_detail::IsOpen(layer, device)) return MMSYSERR_INVALHANDLE;
  // Looser than HeaderIsUsable: a header whose data pointer has since been cleared can still be
  // unprepared.
  if (header == nullptr || headerSize < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  // The queue was given a pointer to this header, so it must stay prepared until it leaves the
  // queue.
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, uint32_t headerSize) {
  Layer& layer = TheLayer();
  std::unique_lock lock(layer.mutex);
  if (!wave_detail::IsOpen(layer, device)) return MMSYSERR_INVALHANDLE;
  if (!HeaderIsUsable(header, headerSize)) return MMSYSERR_INVALPARAM;
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  if (layer.refuseWrites) return MMSYSERR_NOTENABLED;
  try {
    device->queue.Push(header);
    // Room for every queued buffer to finish without growing inside the mixer.
    device->done.Reserve(device->queue.Size() + device->done.Size());
  } catch (const std::bad_alloc&) {
    return MMSYSERR_NOMEM;
  }
  // A reused header may still carry the done and break marks of its last trip; both are cleared so
  // that they describe this one.
  header->dwFlags = (header->dwFlags | WHDR_INQUEUE) & ~WHDR_DONE & ~wave_detail::kBreakBefore;
  // The pending break is used up by the first header written after it. After a break, writes of A
  // and B mark only A, and two breaks before one write count as one.
  if (std::exchange(device->breakNext, false)) header->dwFlags |= wave_detail::kBreakBefore;
  // A paused device just collects buffers; waveOutRestart does the waking later.
  return device->paused ? MMSYSERR_NOERROR : WakeIfResting(layer, lock);
}

MMRESULT waveOutBreak(HWAVEOUT device) {
  Layer& layer = TheLayer();
  std::lock_guard lock(layer.mutex);
  if (!wave_detail::IsOpen(layer, device)) return MMSYSERR_INVALHANDLE;
  device->breakNext = true;
  return MMSYSERR_NOERROR;
}

// A handle that is not open is ignored without a report. The layer remembers a single envelope
// device, so the latest call wins.
void SetMixEnvelope(HWAVEOUT device, const MixEnvelope& envelope) {
  Layer& layer = TheLayer();
  std::lock_guard lock(layer.mutex);
  if (!wave_detail::IsOpen(layer, device)) return;
  device->nextEnvelope = envelope;
  layer.envelopeDevice = device;
}

// Raised-cosine fades at both ends; a length of 0 means no envelope and full gain. With length
// 1000, fade-in 100 and fade-out 200, frame 0 gives 0, frame 50 gives 0.5, frame 500 gives 1,
// frame 900 gives 0.5 and frame 1000 gives 0.
double MixEnvelopeGain(const MixEnvelope& envelope, uint64_t frame) {
  if (envelope.lengthFrames == 0) return 1.0;
  if (frame >= envelope.lengthFrames) return 0.0;
  constexpr double kPi = 3.14159265358979323846;
  double gain = 1.0;
  // A fade-in of 0 frames never enters this branch, which also rules out a division by zero; the
  // fade-out test below works the same way.
  if (frame < envelope.fadeInFrames) {
    gain *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(frame) /
                                 static_cast<double>(envelope.fadeInFrames));
  }
  // At least 1, because frames at or past the end have already returned. Where the two fades
  // overlap, their gains multiply.
  const uint64_t left = envelope.lengthFrames - frame;
  if (left < envelope.fadeOutFrames) {
    gain *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(left) /
                                 static_cast<double>(envelope.fadeOutFrames));
  }
  return gain;
}

MMRESULT waveOutSetVolume(HWAVEOUT device, uint32_t volume) {
  Layer& layer = TheLayer();
  std::lock_guard lock(layer.mutex);
  if (!wave_detail::IsOpen(layer, device)) return MMSYSERR_INVALHANDLE;
  wave_detail::ChangeVolume(layer, *device, volume);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT device, uint32_t* volume) {
  Layer& layer = TheLayer();
  std::lock_guard lock(layer.mutex);
  if (!wave_detail::IsOpen(layer, device)) return MMSYSERR_INVALHANDLE;
  if (volume == nullptr) return MMSYSERR_INVALPARAM;
  *volume = device->volume;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT device) {
  Layer& layer = TheLayer();
  std::lock_guard lock(layer.mutex);
  if (!wave_detail::IsOpen(layer, device)) return MMSYSERR_INVALHANDLE;
  // Cut only on the change from playing to paused, so a repeated pause does not cut again.
  if (!device->paused) wave_detail::CutDevice(layer, *device);
  device->paused = true;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT device) {
  Layer& layer = TheLayer();
  std::unique_lock lock(layer.mutex);
  if (!wave_detail::IsOpen(layer, device)) return MMSYSERR_INVALHANDLE;
  device->paused = false;
  return WakeIfResting(layer, lock);
}

MMRESULT waveOutReset(HWAVEOUT device) {
  Layer& layer = TheLayer();
  std::unique_lock lock(layer.mutex);
  if (!wave_detail::IsOpen(layer, device)) return MMSYSERR_INVALHANDLE;
  // The lock itself is handed over, not just held around the call, so neither the layer nor the
  // device is used here afterwards.
  wave_detail::ResetDevice(layer, lock, device);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
  Layer& layer = TheLayer();
  std::unique_lock lock(layer.mutex);
  if (!wave_detail::IsOpen(layer, device)) return MMSYSERR_INVALHANDLE;
  // A refused close leaves the device open and its handle valid, so the caller can try again once
  // the queue is empty.
  if (!device->queue.Empty()) return WAVERR_STILLPLAYING;
  wave_detail::CloseDevice(layer, lock, device);
  return MMSYSERR_NOERROR;
}

// Asking for the count goes through EnsureOutput, as opening does, and reports one device at most.
uint32_t waveOutGetNumDevs() {
  return wave_detail::EnsureOutput() ? 1 : 0;
}

}  // namespace pulsewell::platform
