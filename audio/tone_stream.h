// The tone generator's output stream: the ring of ten 8192-byte buffers that the audio thread
// fills through ToneGenerator::RenderWhileRunning and queues on one ToneDevice. Only the
// player has one; the offline renderer mixes without it.
//
// Threads: constructed and destroyed on the main thread; Run on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/tone_device.h"
#include "platform/wave/wave.h"

namespace pulsewell {

class ToneGenerator;

class ToneStream {
 public:
  static constexpr int32_t kBufferCount = 10;
  static constexpr uint32_t kBufferBytes = 8192;
  static constexpr size_t kFramesPerBuffer = kBufferBytes / 4;

  // Allocates the ring (headers, then data areas, in one zero-filled block); ends the process
  // with "Memory allocation error" when it cannot.
  explicit ToneStream(ToneGenerator& generator);
  ToneStream(const ToneStream&) = delete;
  ToneStream& operator=(const ToneStream&) = delete;
  // Only once Run has returned (the device is closed).
  ~ToneStream();

  // The audio thread's body: seeds the generator's noise with `noiseSeed` (the tick count
  // when not given), opens the device (exits the process with code 1 when it cannot), makes it
  // the generator's volume outlet (a volume change is applied at once), then renders and queues
  // buffers while the generator runs. Returns once quit has been requested
  // (platform::RequestQuit), after resetting and closing the device.
  void Run();
  void Run(uint32_t noiseSeed);

  // Called on the audio thread, with the wave layer's reason, when the device cannot open,
  // just before the process ends with code 1: the program says so there. Without one the
  // process ends silently.
  static void SetOpenFailureHook(void (*hook)(const char* reason));

 private:
  platform::WAVEHDR* Header(int32_t index) const;
  // Fills the buffer at nextBuffer and returns the frames to queue: the whole buffer, or fewer
  // where a step of the run ends (so the device reports that frame as played); 0 when quit is
  // requested. A stop holds the fill mid-buffer until the next Start, which carries on with
  // it, or the next StartRun, after which the new run starts a buffer of its own. A seek (a run
  // of its own, ToneGenerator::SeekRun) drops what is queued, so it is heard at once.
  size_t FillBuffer();
  // Queues the first `frames` frames of the buffer at nextBuffer and moves on to the next
  // buffer once one is free. Returns false when quit is requested meanwhile.
  bool QueueBuffer(size_t frames);
  // Returns false when quit is requested.
  bool WaitForFreeBuffer();
  void CloseDevice();
  // The notification thread's report of a buffer played: how far the run it belongs to is heard.
  static void OnBufferDone(void* stream, platform::WAVEHDR* header);

  ToneGenerator& generator;
  char* buffers = nullptr;  // ten headers, then ten data areas
  ToneDevice device{kBufferCount, &OnBufferDone, this};
  int32_t nextBuffer = 0;
  // Per buffer, written by the audio thread before it is queued: the run its frames belong to
  // and the run frame it ends at.
  struct BufferEnd {
    uint32_t run = 0;
    int64_t frame = 0;
  };
  BufferEnd ends[kBufferCount];
};

// Thread body for the audio thread; `argument` is the ToneStream.
uint32_t AudioThreadProc(void* argument);

}  // namespace pulsewell
