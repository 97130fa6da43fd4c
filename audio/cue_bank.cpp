#include "audio/cue_bank.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

#include "audio/cue_file.h"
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
  CueFile file;
  leftOut.path = path;
  if (!ReadCueFile(path.c_str(), file, &leftOut.reason)) return false;
  leftOut.path.clear();
  slot.data = file.bytes;
  slot.length = static_cast<int32_t>(file.size);
  slot.format = file.layout.format;
  slot.dataOffset = file.layout.dataOffset;
  slot.dataLength = file.layout.dataLength;
  slot.volume = CueLevel(cue.volume);
  return true;
}

platform::MMRESULT CueBank::StartCue(int index, int32_t loops) {
  if (index < 0 || index >= kSlots) return platform::MMSYSERR_INVALPARAM;
  std::lock_guard operation(operationLock);
  CueSlot& slot = slots[index];
  if (slot.data == nullptr) return platform::MMSYSERR_ERROR;
  RetireDevice(slot);

  platform::WAVEHDR* header = new (std::nothrow) platform::WAVEHDR[kCueHeadersPerStart]();
  if (header == nullptr) return platform::MMSYSERR_NOMEM;
  for (int h = 0; h < kCueHeadersPerStart; ++h) {
    header[h].lpData = reinterpret_cast<char*>(slot.data + slot.dataOffset);
    header[h].dwBufferLength = static_cast<uint32_t>(slot.dataLength);
    header[h].dwUser = LoopValueAddress(slot.loopsLeft);
  }
  {
    std::lock_guard guard(slotLock);
    slot.loopsLeft = loops;
  }

  // The attempt count bounds the retries; every attempt asks for the default device.
  platform::MMRESULT result = platform::MMSYSERR_NODRIVER;
  platform::HWAVEOUT device = nullptr;
  const uint32_t attempts = platform::waveOutGetNumDevs();
  for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
    result = platform::waveOutOpen(&device, platform::WAVE_MAPPER, &slot.format, &OnCueDone,
                                   reinterpret_cast<uintptr_t>(this), platform::CALLBACK_FUNCTION);
    if (result == platform::MMSYSERR_NOERROR) break;
  }
  if (result != platform::MMSYSERR_NOERROR) {
    delete[] header;
    return result;
  }
  slot.device = device;

  // Silent until the sequencer's next SetVolume.
  result = platform::waveOutSetVolume(device, 0);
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

void CueBank::SetVolume(uint16_t master) {
  std::lock_guard operation(operationLock);
  for (CueSlot& slot : slots) {
    if (slot.device == nullptr) continue;
    const uint32_t level = static_cast<uint32_t>(master) * slot.volume / 65535u;
    platform::waveOutSetVolume(slot.device, BothChannels(level));
  }
}

void CueBank::StopAll() {
  std::lock_guard operation(operationLock);
  for (CueSlot& slot : slots) {
    if (slot.device == nullptr) continue;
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
  if (device == nullptr) {
    delete[] header;
    return;
  }
  platform::waveOutSetVolume(device, 0);
  platform::waveOutReset(device);
  if (header != nullptr) UnprepareHeaders(device, header);
  platform::waveOutClose(device);  // no callback of the device runs after this
  delete[] header;
}

void CueBank::ReleaseSlot(CueSlot& slot) {
  RetireDevice(slot);
  delete[] slot.data;
  slot = CueSlot{};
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
  return index >= 0 && index < kSlots && slots[index].data != nullptr;
}

bool CueBank::SlotHasHeader(int index) const {
  std::lock_guard guard(slotLock);
  return index >= 0 && index < kSlots && slots[index].header != nullptr;
}

platform::HWAVEOUT CueBank::SlotDevice(int index) const {
  std::lock_guard operation(operationLock);
  return index >= 0 && index < kSlots ? slots[index].device : nullptr;
}

}  // namespace pulsewell
