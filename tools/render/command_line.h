// The renderer's command line (CLI11):
//   pulsewell-render --list
//   pulsewell-render --info PRESET
//   pulsewell-render --check FILE...
//   pulsewell-render --export PRESET [-o FILE]
//   pulsewell-render PRESET [-o FILE] [--seed N] [--volume PCT] [--flac-level N]
//                    [--start TIME] [--length TIME] [--quiet] [--plot FILE.svg]
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace pulsewell::render {

struct Options {
  enum class Mode { Render, List, Info, Check, Export };
  Mode mode = Mode::Render;
  std::string preset;                   // as typed
  std::vector<std::string> check;       // preset files for --check
  std::string output;                   // empty: named after the preset
  std::optional<uint32_t> seed;         // drawn when absent
  int32_t volumePercent = 50;           // the player's start volume
  int64_t startFrame = 0;               // the part to render: its first frame
  std::optional<int64_t> lengthFrames;  // its length; to the end when absent
  bool quiet = false;
  std::string plot;                   // SVG path, empty for none
  bool render = true;                 // false for --plot without -o
  std::optional<uint32_t> flacLevel;  // --flac-level, 0 to 8
};

inline constexpr int kExitUsage = 2;

// A volume or a seed as typed: a decimal integer from 0 to `maximum`, nothing else.
std::optional<uint32_t> ParseDecimal(const std::string& text, uint32_t maximum);

// A time as typed for --start and --length, in frames at 44.1 kHz (rounded to the nearest):
// SECONDS, M:SS or H:MM:SS, the last field with a decimal fraction if need be ("90", "1:30",
// "0:01:30.25"); digits only, no sign, at most 24 hours.
std::optional<int64_t> ParseTimeFrames(const std::string& text);

// Parses argv into `options`. Returns nothing when the program should go on, otherwise the
// exit code: 0 after --help, kExitUsage after a one-line message for a usage error (an empty
// output or plot name, a plot name not ending in .svg, a volume that is not a decimal
// integer from 0 to 100, a seed that is not one from 0 to 4294967295, a start or length that is
// not a time and a length of zero among them).
std::optional<int> ParseCommandLine(int argc, const char* const* argv, Options& options,
                                    std::ostream& out, std::ostream& err);

}  // namespace pulsewell::render
