// A sequence file in SBaGen's format (.sbg) as read: its options, its tone-sets and its time
// lines with every block call expanded, times in seconds from the first line. Built by the
// .sbg parser and turned into a timeline of ramps by the sequence's lowering; plain data, read
// on the thread that reads the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "presets/palette_def.h"

namespace pulsewell::sbg {

// A place in the file, for messages: 1-based line and column.
struct Place {
  int line = 0;
  int column = 0;
};

// One channel of a tone-set.
struct Tone {
  enum class Kind {
    Empty,       // "-"
    Binaural,    // C+B/A, C-B/A: the left ear hears C + beat/2 (beat may be negative)
    Plain,       // C/A
    Isochronic,  // C@P/A: beat is the pulse rate
    Bell,        // bell+C/A: a struck tone at the start of the period
    Noise,       // pink/A, white/A, brown/A
    Spin,        // spin:W+B/A (pink), bspin: (brown), wspin: (white)
    Mix,         // mix/A: the level of the -m background
  };
  Kind kind = Kind::Empty;
  WaveShape wave = WaveShape::kSine;
  NoiseColour colour = NoiseColour::kPink;  // Noise and Spin
  double carrierHz = 0.0;
  double beatHz = 0.0;             // Binaural, Isochronic, Spin
  double widthMicroseconds = 0.0;  // Spin
  double amplitude = 0.0;          // 0 to 100, as written
  Place place;
};

struct ToneSet {
  std::string name;
  std::vector<Tone> tones;  // at most kMaxTones
  Place place;
};

inline constexpr size_t kMaxTones = 16;

// One time line after block expansion.
struct TimeLine {
  int64_t seconds = 0;  // from the first time line
  char fadeIn = '-';    // '<', '-' or '='
  char fadeOut = '-';   // '>', '-' or '='
  bool slide = false;   // "->": the whole period to the next line is a transition
  size_t toneSet = 0;   // index into Sequence::toneSets
  Place place;
};

struct Sequence {
  std::string name;         // the first "##" line when it can name a preset, else ""
  std::string description;  // the other "##" lines, joined with spaces
  std::optional<int64_t> fadeMilliseconds;  // -F
  std::optional<int64_t> lengthSeconds;     // -L
  double volume = 100.0;                    // -V, 1 to 100
  bool normalise = true;                    // cleared by -N
  WaveShape wave = WaveShape::kSine;        // -w: for tones written without a wave
  std::string background;                   // -m, as written
  Place backgroundPlace;
  std::vector<ToneSet> toneSets;
  std::vector<TimeLine> timeLines;
  std::vector<std::string> warnings;  // options ignored, with their place
};

inline constexpr int64_t kDefaultFadeMilliseconds = 60000;

}  // namespace pulsewell::sbg
