// Output naming: the default file name of a render and the file format an output path asks
// for through its extension.
#pragma once

#include <optional>
#include <string>

namespace pulsewell::render {

enum class OutputFormat { Wav, Flac, Ogg, Mp3, Opus };

// What a compressed output says about itself, so that music players show it: the preset's
// name as its title, and the seed in a comment.
struct OutputTags {
  std::string title;
  std::string comment;
};

// "Light Meditation (15m)" gives "light-meditation-15m": lower case, every run of other
// characters one hyphen, none at either end; "preset" when no ASCII letter or digit is left.
std::string FileStem(const std::string& displayName);

// The file a render writes without -o: the preset's stem with ".wav", in the current directory.
std::string DefaultOutputName(int presetIndex);

// .wav, .flac, .ogg, .mp3 or .opus (any case); "-" is WAV on standard output, and so is a device or
// pipe
// (`stream`) named without one of those extensions, such as /dev/null. Nothing otherwise.
std::optional<OutputFormat> FormatForPath(const std::string& path, bool stream = false);

}  // namespace pulsewell::render
