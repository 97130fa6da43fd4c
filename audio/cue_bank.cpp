#include "audio/cue_bank.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

#include "audio/cue_decoder.h"
#include "audio/cue_file.h"
#include "platform/wave/wave_mixer.h"
#include "presets/clock_text.h"

namespace pulsewell {
namespace {

constexpr uint32_t kHeaderSize = sizeof(platform::WAVEHDR);

uint32_t BothChannels(uint32_t level) {
  return level | (level << 16);
}

uint16_t CueLevel(double volume) {
  if (!(volume > 0.0)) return 0;  // also NaN
  if (volume >= 1.0) return 65535;
  return static_cast<uint16_t>(volume * 65535.0);
}

// A stuck decode thread (a stalled disk) is left to end on its own after this long.
constexpr uint32_t kStreamJoinMs = 100;

uint32_t Level(uint16_t master, uint16_t volume) {
  return static_cast<uint32_t>(master) * volume / 65535u;
}

uintptr_t LoopValueAddress(const int32_t& value) {
  return reinterpret_cast<uintptr_t>(&value);
}

void MarkStopped(CueSlot& slot) {
  if (slot.header == nullptr) return;
  slot.loopsLeft = 0;
  for (int h = 0; h < kCueHeadersPerStart; ++h) {
    slot.header[h].dwUser = LoopValueAddress(kCueStopMarker);
  }
}

void UnprepareHeaders(platform::HWAVEOUT device, platform::WAVEHDR* header) {
  for (int h = 0; h < kCueHeadersPerStart; ++h) {
    platform::waveOutUnprepareHeader(device, &header[h], kHeaderSize);
  }
}

}  // namespace

std::string CueLeftOutWarning(const Preset& preset, const CueLeftOut& leftOut) {
  if (leftOut.cue < 0 || preset.cues == nullptr) return {};
  std::string times;
  int count = 0;
  for (int k = leftOut.cue; k < CueBank::kSlots && k < preset.cueCount; ++k) {
    times += (count++ > 0 ? ", " : "") + ClockText(preset.cues[k].startSeconds);
  }
  return "warning: cue sample '" + leftOut.path + "' left out (" + leftOut.reason + "): the " +
         (count > 1 ? "cues at " + times + " stay" : "cue at " + times + " stays") + " silent";
}

CueLeftOut CueBank::LoadCues(const Preset& preset) {
  std::lock_guard operation(operationLock);
  for (CueSlot& slot : slots) ReleaseSlot(slot);
  CueLeftOut leftOut;
  if (preset.cues == nullptr) return leftOut;
  for (int k = 0; k < kSlots && k < preset.cueCount; ++k) {
    const CueDef& cue = preset.cues[k];
    if (!LoadSlot(slots[k], cue, preset, leftOut)) {  // later cues stay silent
      leftOut.cue = k;
      break;
    }
  }
  return leftOut;
}

bool CueBank::LoadSlot(CueSlot& slot, const CueDef& cue, const Preset& preset,
                       CueLeftOut& leftOut) {
  if (cue.fileName == nullptr) {
    leftOut.reason = "no file name";
    return false;
  }
  // A name with a directory part (the first cue's, resolved when the preset was built) is
  // used as it is; a bare name lies in the preset's sample directory, not the working one.
  const std::string path = std::filesystem::path(cue.fileName).has_parent_path()
                               ? std::string(cue.fileName)
                               : preset.sampleDirectory + cue.fileName;
  leftOut.path = path;
  auto opened = std::make_shared<platform::ReadOnlyFile>();
  if (!opened->Open(path, leftOut.reason)) return false;
  slot.volume = CueLevel(cue.volume);
  // A small PCM WAV plays as it always did, so that the program's own samples keep their
  // sound to the bit; a crossfade needs the decoder.
  CueFile file;
  if (!(cue.crossfadeSeconds > 0.0) && ReadCueFile(*opened, file)) {
    leftOut.path.clear();
    slot.data = file.bytes;
    slot.length = static_cast<int32_t>(file.size);
    slot.format = file.layout.format;
    slot.dataOffset = file.layout.dataOffset;
    slot.dataLength = file.layout.dataLength;
    return true;
  }
  // Checked now, so that a file nothing can play is left out with its reason at once.
  CueDecoder probe;
  if (!probe.Open(opened, leftOut.reason)) return false;
  leftOut.path.clear();
  slot.file = std::move(opened);
  slot.path = path;
  slot.crossfadeSeconds = cue.crossfadeSeconds;
  return true;
}

platform::MMRESULT CueBank::StartCue(int index, int32_t loops) {
  if (index < 0 || index >= kSlots) return platform::MMSYSERR_INVALPARAM;
  std::lock_guard operation(operationLock);
  CueSlot& slot = slots[index];
  if (slot.data == nullptr && slot.file == nullptr) return platform::MMSYSERR_ERROR;
  RetireDevice(slot);
  if (slot.file != nullptr) return StartStream(slot, loops);
  return StartWhole(slot, loops, 0);
}

platform::MMRESULT CueBank::StartCueAt(int index, int32_t loops, uint64_t framesInto) {
  if (index < 0 || index >= kSlots) return platform::MMSYSERR_INVALPARAM;
  if (framesInto == 0) return StartCue(index, loops);
  std::lock_guard operation(operationLock);
  CueSlot& slot = slots[index];
  if (slot.data == nullptr && slot.file == nullptr) return platform::MMSYSERR_ERROR;
  RetireDevice(slot);
  if (slot.file != nullptr) return StartStream(slot, loops, framesInto);
  const uint64_t align = slot.format.nBlockAlign;
  const uint64_t playFrames = align > 0 ? slot.dataLength / align : 0;
  if (playFrames == 0 || slot.format.nSamplesPerSec == 0) return platform::MMSYSERR_NOERROR;
  // The sample frame the device has reached, rounded to the nearest.
  const uint64_t rate = slot.format.nSamplesPerSec;
  const uint64_t played = (framesInto * rate + platform::kMixerRate / 2) / platform::kMixerRate;
  const uint64_t playsDone = played / playFrames;
  const bool endless = loops < 0 && loops != -2;
  int32_t left = loops;
  if (!endless) {
    const uint64_t plays = loops > 1 ? static_cast<uint64_t>(loops) : 1;
    if (playsDone >= plays) return platform::MMSYSERR_NOERROR;  // over by then
    left = static_cast<int32_t>(plays - playsDone);
  }
  return StartWhole(slot, left, static_cast<size_t>((played % playFrames) * align));
}

// The first play from byte `firstByte` of the samples, the others whole.
platform::MMRESULT CueBank::StartWhole(CueSlot& slot, int32_t loops, size_t firstByte) {
  platform::WAVEHDR* header = new (std::nothrow) platform::WAVEHDR[kCueHeadersPerStart]();
  if (header == nullptr) return platform::MMSYSERR_NOMEM;
  for (int h = 0; h < kCueHeadersPerStart; ++h) {
    header[h].lpData = reinterpret_cast<char*>(slot.data + slot.dataOffset);
    header[h].dwBufferLength = static_cast<uint32_t>(slot.dataLength);
    header[h].dwUser = LoopValueAddress(slot.loopsLeft);
  }
  header[0].lpData += firstByte;
  header[0].dwBufferLength -= static_cast<uint32_t>(firstByte);
  {
    std::lock_guard guard(slotLock);
    slot.loopsLeft = loops;
  }

  platform::HWAVEOUT device = nullptr;
  platform::MMRESULT result =
      OpenDevice(slot.format, &OnCueDone, reinterpret_cast<uintptr_t>(this), device);
  if (result != platform::MMSYSERR_NOERROR) {
    delete[] header;
    return result;
  }
  slot.device = device;

  // Heard from its first frame at its level.
  result = platform::waveOutSetVolume(device, BothChannels(LevelOf(slot)));
  for (int h = 0; h < kCueHeadersPerStart && result == platform::MMSYSERR_NOERROR; ++h) {
    result = platform::waveOutPrepareHeader(device, &header[h], kHeaderSize);
  }
  if (result != platform::MMSYSERR_NOERROR) {
    UnprepareHeaders(device, header);
    delete[] header;
    return result;
  }

  // Queued under the slot lock so that no completion is counted before both plays are.
  std::lock_guard guard(slotLock);
  result = platform::waveOutWrite(device, &header[0], kHeaderSize);
  if (result != platform::MMSYSERR_NOERROR) {
    UnprepareHeaders(device, header);
    delete[] header;
    return result;
  }
  slot.header = header;
  slot.headersQueued = 1;
  ++slot.starts;
  const int32_t before = slot.loopsLeft;
  if (NextPlayFollows(slot, header[0])) {
    if (platform::waveOutWrite(device, &header[1], kHeaderSize) == platform::MMSYSERR_NOERROR) {
      ++slot.headersQueued;
    } else {
      slot.loopsLeft = before;  // the first header's completion queues that play instead
    }
  }
  return platform::MMSYSERR_NOERROR;
}

platform::MMRESULT CueBank::OpenDevice(const platform::WAVEFORMATEX& format,
                                       platform::WaveOutProc done, uintptr_t instance,
                                       platform::HWAVEOUT& device) {
  // The attempt count bounds the retries; every attempt asks for the default device.
  platform::MMRESULT result = platform::MMSYSERR_NODRIVER;
  const uint32_t attempts = platform::waveOutGetNumDevs();
  for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
    result = platform::waveOutOpen(&device, platform::WAVE_MAPPER, &format, done, instance,
                                   platform::CALLBACK_FUNCTION);
    if (result == platform::MMSYSERR_NOERROR) break;
  }
  return result;
}

platform::MMRESULT CueBank::StartStream(CueSlot& slot, int32_t loops, uint64_t skipFrames) {
  std::shared_ptr<CueStream> stream;
  try {
    stream = std::make_shared<CueStream>(
        CueStreamPlan{slot.file, slot.path, loops, slot.crossfadeSeconds, skipFrames});
  } catch (const std::bad_alloc&) {
    return platform::MMSYSERR_NOMEM;
  }
  const platform::WAVEFORMATEX format = CueStreamFormat();
  platform::HWAVEOUT device = nullptr;
  platform::MMRESULT result = OpenDevice(format, &CueStream::OnBufferDone,
                                         reinterpret_cast<uintptr_t>(stream.get()), device);
  if (result != platform::MMSYSERR_NOERROR) return result;
  platform::waveOutSetVolume(device, BothChannels(LevelOf(slot)));
  if (!CueStream::Begin(stream, device)) {
    platform::waveOutClose(device);
    return platform::MMSYSERR_NOMEM;
  }
  slot.device = device;
  slot.stream = std::move(stream);
  slot.failureTold = false;
  ++slot.starts;
  return platform::MMSYSERR_NOERROR;
}

// The segment's mix scales the level the cue always had; exactly 1 leaves it untouched.
uint32_t CueBank::LevelOf(const CueSlot& slot) const {
  const uint32_t level = Level(master, slot.volume);
  if (mix >= 1.0) return level;
  if (!(mix > 0.0)) return 0;
  return static_cast<uint32_t>(static_cast<double>(level) * mix);
}

void CueBank::SetVolume(uint16_t masterVolume) {
  std::lock_guard operation(operationLock);
  ApplyVolume(masterVolume, mix);
}

void CueBank::SetVolume(uint16_t masterVolume, double cueMix) {
  std::lock_guard operation(operationLock);
  ApplyVolume(masterVolume, cueMix);
}

void CueBank::ApplyVolume(uint16_t masterVolume, double cueMix) {
  master = masterVolume;
  mix = cueMix;
  for (CueSlot& slot : slots) {
    if (slot.device == nullptr) continue;
    platform::waveOutSetVolume(slot.device, BothChannels(LevelOf(slot)));
  }
}

void CueBank::StopAll() {
  std::lock_guard operation(operationLock);
  for (CueSlot& slot : slots) {
    if (slot.device == nullptr) continue;
    if (slot.stream != nullptr) slot.stream->Stop();
    platform::waveOutSetVolume(slot.device, 0);
    {
      // Marked before the reset, so the completions it hands back queue nothing.
      std::lock_guard guard(slotLock);
      MarkStopped(slot);
    }
    platform::waveOutReset(slot.device);
  }
}

void CueBank::PauseAll() {
  std::lock_guard operation(operationLock);
  for (CueSlot& slot : slots) {
    if (slot.device != nullptr) platform::waveOutPause(slot.device);
  }
}

void CueBank::ResumeAll() {
  std::lock_guard operation(operationLock);
  for (CueSlot& slot : slots) {
    if (slot.device != nullptr) platform::waveOutRestart(slot.device);
  }
}

void CueBank::CloseAll() {
  std::lock_guard operation(operationLock);
  for (CueSlot& slot : slots) ReleaseSlot(slot);
}

void CueBank::AwaitStreams(size_t frames) {
  std::lock_guard operation(operationLock);
  for (CueSlot& slot : slots) {
    if (slot.stream != nullptr) slot.stream->AwaitAhead(frames);
  }
}

std::vector<std::string> CueBank::TakeStreamFailures() {
  std::lock_guard operation(operationLock);
  std::vector<std::string> failures;
  for (CueSlot& slot : slots) {
    if (slot.stream == nullptr || slot.failureTold) continue;
    std::string failure = slot.stream->Failure();
    if (failure.empty()) continue;
    slot.failureTold = true;
    failures.push_back(std::move(failure));
  }
  return failures;
}

// Stops the slot's device, then closes it and frees its headers. The headers leave the slot
// before the reset, so the completions the reset hands back find no slot and touch nothing.
void CueBank::RetireDevice(CueSlot& slot) {
  platform::HWAVEOUT device = slot.device;
  platform::WAVEHDR* header = nullptr;
  {
    std::lock_guard guard(slotLock);
    MarkStopped(slot);
    header = slot.header;
    slot.header = nullptr;
    slot.headersQueued = 0;
  }
  slot.device = nullptr;
  std::shared_ptr<CueStream> stream = std::move(slot.stream);
  if (stream != nullptr) stream->Stop();  // nothing is queued after this
  if (device == nullptr) {
    delete[] header;
    return;
  }
  platform::waveOutSetVolume(device, 0);
  platform::waveOutReset(device);
  if (header != nullptr) UnprepareHeaders(device, header);
  platform::waveOutClose(device);  // no callback of the device runs after this
  delete[] header;
  if (stream != nullptr) stream->Join(kStreamJoinMs);
}

void CueBank::ReleaseSlot(CueSlot& slot) {
  RetireDevice(slot);
  delete[] slot.data;
  const uint32_t starts = slot.starts;
  slot = CueSlot{};
  slot.starts = starts;
}

// Applies one step of the loop count for a play of `header` that has just been queued or has
// just finished, and says whether a further play follows it.
bool CueBank::NextPlayFollows(CueSlot& slot, const platform::WAVEHDR& header) {
  const int32_t& loop = *reinterpret_cast<const int32_t*>(header.dwUser);
  // Only the slot's own counter can be positive; the stop marker is never written.
  if (loop > 0) --slot.loopsLeft;
  return loop != 0 && loop != kCueStopMarker;
}

void CueBank::HandleDone(platform::HWAVEOUT device, platform::WAVEHDR* header) {
  for (CueSlot& slot : slots) {
    if (slot.header == nullptr) continue;
    if (header != &slot.header[0] && header != &slot.header[1]) continue;
    --slot.headersQueued;
    if (NextPlayFollows(slot, *header)) {
      // A play begun mid-sample by a seek is whole from its repetition on.
      header->lpData = reinterpret_cast<char*>(slot.data + slot.dataOffset);
      header->dwBufferLength = static_cast<uint32_t>(slot.dataLength);
      if (platform::waveOutWrite(device, header, kHeaderSize) == platform::MMSYSERR_NOERROR) {
        ++slot.headersQueued;
      }
    } else if (slot.loopsLeft == 0 && slot.headersQueued == 0 &&
               header->dwUser == LoopValueAddress(slot.loopsLeft)) {
      UnprepareHeaders(device, slot.header);  // the last play has ended
      delete[] slot.header;
      slot.header = nullptr;
    }
    return;
  }
}

void CueBank::OnCueDone(platform::HWAVEOUT device, uint32_t message, uintptr_t instance,
                        uintptr_t param1, uintptr_t /*param2*/) {
  if (message != platform::WOM_DONE || instance == 0 || param1 == 0) return;
  CueBank& bank = *reinterpret_cast<CueBank*>(instance);
  std::lock_guard guard(bank.slotLock);
  bank.HandleDone(device, reinterpret_cast<platform::WAVEHDR*>(param1));
}

bool CueBank::SlotLoaded(int index) const {
  std::lock_guard operation(operationLock);
  return index >= 0 && index < kSlots &&
         (slots[index].data != nullptr || slots[index].file != nullptr);
}

bool CueBank::SlotHasHeader(int index) const {
  std::lock_guard guard(slotLock);
  return index >= 0 && index < kSlots && slots[index].header != nullptr;
}

uint64_t CueBank::SlotFramesStreamed(int index) const {
  std::lock_guard operation(operationLock);
  if (index < 0 || index >= kSlots || slots[index].stream == nullptr) return 0;
  return slots[index].stream->FramesQueued();
}

uint32_t CueBank::SlotStarts(int index) const {
  std::lock_guard operation(operationLock);
  return index >= 0 && index < kSlots ? slots[index].starts : 0;
}

platform::HWAVEOUT CueBank::SlotDevice(int index) const {
  std::lock_guard operation(operationLock);
  return index >= 0 && index < kSlots ? slots[index].device : nullptr;
}

}  // namespace pulsewell
