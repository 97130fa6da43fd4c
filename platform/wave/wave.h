// The device's wave audio output. Every open device is a stream into one software mixer
// (wave_mixer.h) that converts each device's own PCM format to 44.1 kHz stereo 16-bit, applies
// the device volume, sums all devices with saturation and feeds one sink.
//
// Threads: the functions may be called from any thread. A device's callback runs on the
// layer's notification thread (or, when the mixer is pulled by hand, on the pulling thread
// after the mixer has released its lock), never while the layer holds its own lock, so a
// callback may prepare, write or unprepare the same header again. Buffers of one device finish
// in the order written.
#pragma once

#include <cstdint>

namespace pulsewell::platform {

using MMRESULT = uint32_t;
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFFu;
inline constexpr uint32_t CALLBACK_FUNCTION = 0x00030000u;

// Notification codes passed to a device's callback.
inline constexpr uint32_t WOM_OPEN = 955;
inline constexpr uint32_t WOM_CLOSE = 956;
inline constexpr uint32_t WOM_DONE = 957;

// WAVEHDR flags.
inline constexpr uint32_t WHDR_DONE = 0x01;
inline constexpr uint32_t WHDR_PREPARED = 0x02;
inline constexpr uint32_t WHDR_INQUEUE = 0x10;

struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};

// One buffer handed to a device. 32 bytes; the layer keeps its queue links elsewhere.
struct WAVEHDR {
  char* lpData;
  uint32_t dwBufferLength;
  uint32_t dwBytesRecorded;
  uintptr_t dwUser;
  uint32_t dwFlags;
  uint32_t dwLoops;
};
static_assert(sizeof(WAVEHDR) == 32 || sizeof(void*) != 8, "WAVEHDR is 32 bytes on 64-bit hosts");

struct WaveOutDevice;
using HWAVEOUT = WaveOutDevice*;

// device, message (WOM_*), the instance value given to waveOutOpen, param1 (for WOM_DONE the
// WAVEHDR*), param2.
using WaveOutProc = void (*)(HWAVEOUT device, uint32_t message, uintptr_t instance,
                             uintptr_t param1, uintptr_t param2);

// Opens a device for `format` (PCM, 8 or 16 bits, 1 or 2 channels, any rate the converter
// takes). deviceId is WAVE_MAPPER or an index below waveOutGetNumDevs(); flags is
// CALLBACK_FUNCTION (or 0 for no callback). Fails with a non-zero code when the sink cannot
// start; set PULSEWELL_DEBUG=1 to have the reason printed to standard error.
MMRESULT waveOutOpen(HWAVEOUT* device, uint32_t deviceId, const WAVEFORMATEX* format,
                     WaveOutProc callback, uintptr_t instance, uint32_t flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t headerSize);
// Fails with WAVERR_STILLPLAYING for a header that is still queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t headerSize);
// Queues a prepared header; it plays after those queued before it.
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, uint32_t headerSize);
// Ends the device's sound with what is queued so far: the next buffer written starts a new
// sound, which follows the old one frame for frame, without a gap. Where the mixer fades edges,
// the old sound fades out before the break and the new one fades in, as at a device that ran
// dry and was fed again; elsewhere the frames are untouched.
MMRESULT waveOutBreak(HWAVEOUT device);
// Left channel in the low 16 bits, right in the high 16 bits; 0xFFFF is full.
MMRESULT waveOutSetVolume(HWAVEOUT device, uint32_t volume);
MMRESULT waveOutGetVolume(HWAVEOUT device, uint32_t* volume);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
// Stops playback and hands every queued buffer back through the callback (WOM_DONE) before
// it returns.
MMRESULT waveOutReset(HWAVEOUT device);
// Fails with WAVERR_STILLPLAYING while buffers are queued. After a close no callback of the
// device runs again and its buffers are never read.
MMRESULT waveOutClose(HWAVEOUT device);
// 1 when the mixer's output runs or can be started now (this starts it), else 0.
uint32_t waveOutGetNumDevs();

}  // namespace pulsewell::platform
