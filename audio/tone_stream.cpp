#include "audio/tone_stream.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "audio/tone_generator.h"
#include "platform/system/system.h"
#include "platform/wave/wave_mixer.h"

namespace pulsewell {

namespace {

constexpr uint32_t kHeaderSlotBytes = 32;
constexpr uint32_t kHeaderAreaBytes = ToneStream::kBufferCount * kHeaderSlotBytes;
constexpr size_t kBlockBytes =
    kHeaderAreaBytes + ToneStream::kBufferCount * ToneStream::kBufferBytes;  // 82240
static_assert(sizeof(platform::WAVEHDR) <= kHeaderSlotBytes);

std::atomic<void (*)(const char*)> openFailureHook{nullptr};

[[noreturn]] void EndForOpenFailure(platform::MMRESULT result) {
  // A single load serves both the test and the call, so a hook changed meanwhile cannot become
  // null between them.
  if (auto hook = openFailureHook.load()) {
    std::string reason = platform::LastWaveOutputError();
    if (reason.empty())
      reason = "the device refused the stream (code " + std::to_string(result) + ")";
    hook(reason.c_str());
  }
  platform::ExitProcess(1);
}

}  // namespace

ToneStream::ToneStream(ToneGenerator& source) : generator(source) {
  buffers = static_cast<char*>(std::calloc(1, kBlockBytes));
  if (buffers == nullptr) {
    std::fputs("Memory allocation error\n", stderr);
    platform::ExitProcess(1);
  }
  for (int32_t i = 0; i < kBufferCount; ++i) {
    platform::WAVEHDR* header = new (buffers + i * kHeaderSlotBytes) platform::WAVEHDR{};
    header->lpData = buffers + kHeaderAreaBytes + i * kBufferBytes;
    header->dwBufferLength = kBufferBytes;
  }
}

void ToneStream::SetOpenFailureHook(void (*hook)(const char* reason)) {
  openFailureHook = hook;
}

ToneStream::~ToneStream() {
  std::free(buffers);
}

platform::WAVEHDR* ToneStream::Header(int32_t index) const {
  return std::launder(reinterpret_cast<platform::WAVEHDR*>(buffers + index * kHeaderSlotBytes));
}

void ToneStream::Run() {
  Run(platform::GetTickCount());
}

void ToneStream::Run(uint32_t noiseSeed) {
  generator.noise.seed = noiseSeed;
  if (const platform::MMRESULT result = device.Open(); result != platform::MMSYSERR_NOERROR) {
    EndForOpenFailure(result);
  }
  // A volume change or a pause reaches the device at once, not behind the buffers queued.
  const ToneGenerator::DeviceOutlet outlet = {
      [](void* stream, uint16_t volume) {
        static_cast<ToneStream*>(stream)->device.SetVolume(volume);
      },
      [](void* stream) { static_cast<ToneStream*>(stream)->device.Pause(); },
      [](void* stream) { static_cast<ToneStream*>(stream)->device.Restart(); }, this};
  generator.SetDeviceOutlet(&outlet);
  for (size_t frames = 0; (frames = FillBuffer()) > 0 && QueueBuffer(frames);) {
  }
  generator.SetDeviceOutlet(nullptr);
  CloseDevice();
}

size_t ToneStream::FillBuffer() {
  size_t filled = 0;
  for (;;) {
    int16_t* samples = reinterpret_cast<int16_t*>(Header(nextBuffer)->lpData);
    filled += generator.RenderWhileRunning(samples + 2 * filled, kFramesPerBuffer - filled);
    if (filled == kFramesPerBuffer || (filled > 0 && generator.EndedAtStep())) return filled;
    if (platform::QuitRequested() || !generator.WaitUntilRunning()) return 0;
    if (generator.TakeRunStart()) {
      const bool seek = generator.TakeSeekCut();
      if (generator.TakeOutputHeld()) {
        // A run stopped while paused: what it left queued is not heard any more.
        device.Reset();
        device.Restart();
      } else if (seek) {
        // A seek is heard at once: the frames queued from before it go (the cut fades).
        device.Reset();
      } else if (filled > 0 && !QueueBuffer(filled)) {
        // The frames so far end the stopped run and go out as they are; the new run, which
        // has other tones at other phases, follows them after a break, so that the device
        // fades from the one to the other instead of jumping.
        return 0;
      }
      filled = 0;
      device.Break();
      device.SetEnvelope(generator.RunEnvelope());
    }
  }
}

bool ToneStream::QueueBuffer(size_t frames) {
  platform::WAVEHDR* header = Header(nextBuffer);
  ends[nextBuffer] = {generator.RenderedRun(), generator.RunFramesRendered()};
  header->dwBufferLength = static_cast<uint32_t>(frames * 4);
  device.Queue(header, generator.TakeMasterVolumeChange());
  if (!WaitForFreeBuffer()) return false;
  nextBuffer = (nextBuffer + 1) % kBufferCount;
  return true;
}

bool ToneStream::WaitForFreeBuffer() {
  return device.WaitForFreeBuffer() && !platform::QuitRequested();
}

void ToneStream::CloseDevice() {
  platform::WAVEHDR* headers[kBufferCount];
  for (int32_t i = 0; i < kBufferCount; ++i) headers[i] = Header(i);
  device.Close(headers);
}

void ToneStream::OnBufferDone(void* context, platform::WAVEHDR* header) {
  auto* self = static_cast<ToneStream*>(context);
  const auto index = (reinterpret_cast<char*>(header) - self->buffers) / kHeaderSlotBytes;
  if (index < 0 || index >= kBufferCount) return;
  const BufferEnd end = self->ends[index];
  self->generator.NoteHeard(end.run, end.frame);
}

uint32_t AudioThreadProc(void* argument) {
  static_cast<ToneStream*>(argument)->Run();
  return 0;
}

}  // namespace pulsewell
