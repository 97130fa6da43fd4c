// Reads and checks one preset file (TOML): the user's own timeline, for the player's slots 9
// to 24 and for the offline renderer. Every limit of the engine is checked here, so that the
// sequencer, the tone generator and the cue bank never see a value they cannot play.
//
//   name = "Focus ramp"                 # required, 1 to 40 characters
//   description = "..."                 # optional (""), must fit the description box
//   duration = "25:00"                  # optional: the segments' sum; 1 s to 24 h
//   fade_in = 30                        # optional (0): a time, raised-cosine fade of the mix
//   fade_out = "1:00"                   # optional (0), the same at the end
//   [[segment]]                         # 1 to 10000
//   seconds = 120                       # required, 1 s to 24 h
//   kind = "binaural"                   # optional: "binaural", "monaural" or "isochronic"
//   wave = "sine"                       # optional: "sine", "square", "triangle", "sawtooth"
//   carrier = [200, 100]                # required, Hz: a number (held) or [from, to]
//   beat = 10                           # required, Hz, the same way (isochronic 0.5 to 100)
//   tone = 0.5                          # optional (0.5), 0 to 1, the same way
//   noise = [0, 0.4]                    # optional (0), 0 to 1, the same way: brown noise
//   pink = 0.2                          # optional (0), the same way
//   white = 0                           # optional (0), the same way
//   [[segment.voice]]                   # 0 to 15 further voices
//   kind = "tone"                       # optional: the segment's kinds or "tone"
//   wave = "triangle"                   # optional (sine)
//   carrier = 300                       # required, held or [from, to]
//   beat = 4                            # required except for a tone, which has none
//   level = 0.3                         # optional (0.5), 0 to 1
//   [[cue]]                             # 0 to 100
//   at = 10                             # required, before the end
//   file = "waterrunning.wav"           # required
//   loops = -1                          # optional (1): 0 and 1 once, n times, -1 endless
//   volume = 0.9                        # optional (1), 0 to 1
//   crossfade = 4                       # optional (0), seconds, 0 to 60: each play's end
//                                       # overlaps the next one's start
//
// Times (duration, seconds, at) are whole seconds or "m:ss" / "h:mm:ss" texts. Both ear
// frequencies, carrier + beat/2 and carrier - beat/2, stay within 1 Hz and 20 kHz over every
// ramp (they move linearly, so their ends decide); a tone's or an isochronic voice's ear
// hears the carrier. Unknown keys are errors. Each error reads
// "file:line:column: [segment N: [voice M: ]|cue N: ]what is wrong".
//
// Main thread (the description is measured with the program's fonts).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "presets/user_preset.h"

namespace pulsewell {

inline constexpr size_t kPresetFileLimit = 1024 * 1024;
// A user's timeline is not bound to the catalogue's slots.
inline constexpr int kMaxPresetSegments = 10000;
inline constexpr int kMaxPresetCues = kMaxCues;
inline constexpr int32_t kMaxPresetSeconds = 24 * 60 * 60;
inline constexpr size_t kMaxPresetNameLength = 40;  // characters
inline constexpr double kMinEarHz = 1.0;
inline constexpr double kMaxEarHz = 20000.0;
inline constexpr double kMinIsochronicBeatHz = 0.5;
inline constexpr double kMaxIsochronicBeatHz = 100.0;
inline constexpr double kMaxSpinWidthUs = 10000.0;
inline constexpr double kMaxSpinBeatHz = 100.0;
inline constexpr double kDefaultToneLevel = 0.5;
inline constexpr double kDefaultNoiseLevel = 0.0;
inline constexpr int32_t kDefaultCueLoops = 1;
inline constexpr double kDefaultCueVolume = 1.0;
inline constexpr double kMaxCueCrossfadeSeconds = 60.0;

struct PresetFileResult {
  std::unique_ptr<UserPreset> preset;  // null when there are errors
  std::vector<std::string> errors;
  // "file: warning: segment N: ..." for each segment whose levels can sum past full scale
  // (the sound saturates there); the preset is still read.
  std::vector<std::string> warnings;
};

// Reads the file at `path` (a FIFO, a directory or a file over kPresetFileLimit is an error,
// never a wait) and resolves its cue names: beside the file, then in `sampleDirectory` (the
// program's samples, ending with its separator); absolute names as given.
PresetFileResult ReadPresetFile(const std::string& path, const std::string& sampleDirectory);

// Where the cue named `name` in the preset file at `presetPath` is opened: beside the file
// when there is such an entry (also one that cannot be followed, as a loop of links),
// otherwise in `sampleDirectory`; an absolute name as given.
std::string CuePath(const std::string& name, const std::string& presetPath,
                    const std::string& sampleDirectory);

// Checks `text` as the contents of a file named `path`; cue names stay as written.
PresetFileResult ParsePresetText(std::string_view text, const std::string& path);

}  // namespace pulsewell
