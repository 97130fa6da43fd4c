// Playback slots for the selected preset's sample cues. Each started cue plays on a wave
// output device of its own. A small PCM WAV plays in the file's own format; its repetitions are
// counted in the device's completion callback, which queues the same header again until the
// count runs out. Any other file plays through a CueStream, which decodes it on a thread of its
// own and queues it at the mixer's rate.
//
// Threads: LoadCues on the main/user-interface thread; StartCue, SetVolume, StopAll on the
// sequencer thread; PauseAll/ResumeAll on the user-interface thread; OnCueDone on the wave
// layer's notification thread; CloseAll at exit; AwaitStreams on the offline renderer's
// thread, between its pulls; TakeStreamFailures on any thread. A bank-level lock makes StopAll
// and a completion exclusive; it is never held across a layer call that waits for a completion.
//
// Two locks: `operationLock` serialises the public operations, so a device handle stays valid
// for as long as an operation uses it, and may be held across waveOutReset/waveOutClose;
// `slotLock` guards what completions touch (headers, loop counters) and is the only lock
// OnCueDone takes. Order: operationLock, then slotLock, then the layer's own.
//
// Construction is constant (`constinit CueBank bank;`): the SequencePlayer loads cues into the
// global bank before the bank's own construction runs. The destructor releases nothing; the
// program's teardown calls CloseAll, which stops every device before its data goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/cue_stream.h"
#include "platform/system/read_only_file.h"
#include "platform/wave/wave.h"
#include "presets/preset.h"

namespace pulsewell {

// The loop value a stopped header refers to; OnCueDone leaves such a header idle.
inline constexpr int32_t kCueStopMarker = -2;

// Two headers over the same samples: while one plays, the next repetition is already queued
// behind it, so an endless cue repeats without a gap.
inline constexpr int kCueHeadersPerStart = 2;

// A slot holds its cue one of two ways. A small canonical PCM WAV (the program's own samples)
// is read whole and played in its own format, converted by the wave layer exactly as it always
// was; any other file is kept open and decoded while it plays, by a CueStream per start.
struct CueSlot {
  uint8_t* data = nullptr;  // the whole file image; null for a streamed or an empty slot
  int32_t length = 0;       // bytes in `data`
  platform::WAVEFORMATEX format = {};
  platform::HWAVEOUT device = nullptr;  // opened by the latest start
  uint16_t volume = 0;                  // the cue's own level, 0-65535
  // The latest start's header pair (new[]), until the last completion releases it.
  platform::WAVEHDR* header = nullptr;
  int32_t loopsLeft = 0;
  size_t dataOffset = 0;      // first sample byte in `data`
  size_t dataLength = 0;      // sample bytes played per repetition
  int32_t headersQueued = 0;  // of `header`, under slotLock
  // A streamed cue: its open file, and the stream of the latest start.
  std::shared_ptr<const platform::ReadOnlyFile> file;
  std::string path;
  double crossfadeSeconds = 0.0;
  std::shared_ptr<CueStream> stream;
  bool failureTold = false;
  uint32_t starts = 0;  // successful StartCue calls, kept across loads
};

// The cue that loading stopped at, and why; every later cue of the preset is left out with it.
struct CueLeftOut {
  int cue = -1;  // index into the preset's cues; -1 when every cue loaded
  std::string path;
  std::string reason;  // "No such file or directory", "not a regular file", ...
};

// The line a user reads about the cues left out of `preset`, "" when none is:
// "warning: cue sample 'PATH' left out (REASON): the cues at 10:00, 20:00 stay silent".
std::string CueLeftOutWarning(const Preset& preset, const CueLeftOut& leftOut);

class CueBank {
 public:
  // A built-in's ten cues, or as many as a user's timeline may have.
  static constexpr int kSlots = kMaxCues;

  // Does nothing: zero state is the initial state, and the SequencePlayer may already have
  // loaded cues into the bank.
  CueBank() = default;

  // Stops and releases the previous preset's cues, then reads the preset's cue files into
  // slots 0.. in order, ending at the first file that cannot be read or decoded, which it
  // returns with the reason. A file to be streamed is opened and its header checked here, and
  // stays open while the preset is loaded. Bare names (no directory part) are opened in the
  // preset's sampleDirectory, other names as given.
  CueLeftOut LoadCues(const Preset& preset);
  // Plays slot `index` `loops` times (n: n plays; 0 and 1: once; -2: once, then idle; other
  // negatives: until StopAll) on a new device, at its volume from the first frame (the
  // master volume last given to SetVolume). Returns 0 when queued or, for a streamed cue,
  // when its decoding has started.

  platform::MMRESULT StartCue(int index, int32_t loops);
  // A seek: slot `index` as if StartCue(index, loops) had been called `framesInto` frames (at
  // the mixer's rate) ago: its remaining plays, the first from its place inside the sample.
  // A cue read whole starts at the sample frame nearest that place (exact at the mixer's rate);
  // a streamed cue decodes and drops what it would have played, on its own thread, so it goes
  // on frame for frame. Returns 0 when started, or when the cue was already over.
  platform::MMRESULT StartCueAt(int index, int32_t loops, uint64_t framesInto);
  // Sets each open device to master x the slot's volume / 65535 x mix on both channels, and
  // keeps master and mix for the cues started later. Without a mix, the last one given stays
  // (1 until one is); at exactly 1 the level is master x volume / 65535 as it always was.
  void SetVolume(uint16_t master);
  void SetVolume(uint16_t master, double mix);
  // Silences and resets every open device; nothing is queued again.
  void StopAll();
  void PauseAll();
  void ResumeAll();
  // Stops and closes every device and releases every slot; the bank is empty afterwards.
  void CloseAll();
  // Offline rendering, before each pull of `frames` frames: waits until every streamed cue
  // playing has them queued, so that the render does not depend on the decoders' timing.
  void AwaitStreams(size_t frames);
  // Streamed cues that stopped early since the last call, one line each for the user.
  std::vector<std::string> TakeStreamFailures();

  static void OnCueDone(platform::HWAVEOUT device, uint32_t message, uintptr_t instance,
                        uintptr_t param1, uintptr_t param2);

  // Read access for tests and diagnostics (takes the slot lock).
  bool SlotLoaded(int index) const;
  bool SlotHasHeader(int index) const;
  platform::HWAVEOUT SlotDevice(int index) const;
  // Frames the slot's latest stream has queued (0 for a cue read whole).
  uint64_t SlotFramesStreamed(int index) const;
  // How many times the slot's cue has started since the bank began.
  uint32_t SlotStarts(int index) const;

 private:
  void RetireDevice(CueSlot& slot);
  void ReleaseSlot(CueSlot& slot);
  bool LoadSlot(CueSlot& slot, const CueDef& cue, const Preset& preset, CueLeftOut& leftOut);
  bool NextPlayFollows(CueSlot& slot, const platform::WAVEHDR& header);
  void HandleDone(platform::HWAVEOUT device, platform::WAVEHDR* header);
  platform::MMRESULT StartStream(CueSlot& slot, int32_t loops, uint64_t skipFrames = 0);
  platform::MMRESULT StartWhole(CueSlot& slot, int32_t loops, size_t firstByte);
  platform::MMRESULT OpenDevice(const platform::WAVEFORMATEX& format, platform::WaveOutProc done,
                                uintptr_t instance, platform::HWAVEOUT& device);

  mutable std::mutex operationLock;
  mutable std::mutex slotLock;
  CueSlot slots[kSlots] = {};
  uint32_t LevelOf(const CueSlot& slot) const;
  void ApplyVolume(uint16_t masterVolume, double cueMix);  // under operationLock

  uint16_t master = 0;  // the latest SetVolume's, under operationLock
  double mix = 1.0;     // likewise
};

}  // namespace pulsewell
