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
  if (auto hook = openFailureHook.load()) {
    std::string reason = platform::LastWaveOutputError();
    if (reason.empty())
      reason = "the device refused the stream (code " + std::to_string(result) + ")";
    hook(reason.c_str());
  }
  platform::ExitProcess(1);
}

}  // namespace

ToneStream::ToneStream(ToneGenerator& generator) : generator(generator) {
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
  // A volume change reaches the device at once, not behind the buffers already queued.
  generator.SetVolumeOutlet(
      [](void* stream, uint16_t volume) {
        static_cast<ToneStream*>(stream)->device.SetVolume(volume);
      },
      this);
  while (FillBuffer() && QueueBuffer(kFramesPerBuffer)) {
  }
  generator.SetVolumeOutlet(nullptr, nullptr);
  CloseDevice();
}

bool ToneStream::FillBuffer() {
  size_t filled = 0;
  for (;;) {
    int16_t* samples = reinterpret_cast<int16_t*>(Header(nextBuffer)->lpData);
    filled += generator.RenderWhileRunning(samples + 2 * filled, kFramesPerBuffer - filled);
    if (filled == kFramesPerBuffer) return true;
    if (platform::QuitRequested() || !generator.WaitUntilRunning()) return false;
    if (generator.TakeRunStart()) {
      // The frames so far end the stopped run and go out as they are; the new run, which has
      // other tones at other phases, follows them after a break, so that the device fades
      // from the one to the other instead of jumping.
      if (filled > 0 && !QueueBuffer(filled)) return false;
      filled = 0;
      device.Break();
      device.SetEnvelope(generator.RunEnvelope());
    }
  }
}

bool ToneStream::QueueBuffer(size_t frames) {
  platform::WAVEHDR* header = Header(nextBuffer);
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

uint32_t AudioThreadProc(void* argument) {
  static_cast<ToneStream*>(argument)->Run();
  return 0;
}

}  // namespace pulsewell
