/*
 * Turns a preset's display name into a default .wav file name, and maps an output path's extension
 * to a format, with WAV as the fallback for streams and nothing for other paths.
 */
#include "tools/render/output_name.h"

#include <cctype>

#include "tools/render/lower_case.h"
#include "tools/render/render_presets.h"

namespace pulsewell::render {

std::string FileStem(const std::string& displayName) {
  std::string stem;
  bool pendingHyphen = false;
  for (const char raw : displayName) {
    // Bytes above 127 are negative where char is signed, and isalnum and tolower are undefined for
    // those.
    const unsigned char c = static_cast<unsigned char>(raw);
    if (std::isalnum(c)) {
      // The hyphen waits for the next kept character, so "A (b)" gives "a-b": the final ")" only
      // sets the flag.
      if (pendingHyphen && !stem.empty()) stem += '-';
      pendingHyphen = false;
      stem += static_cast<char>(std::tolower(c));
    } else {
      pendingHyphen = true;
    }
  }
  // A name of other letters only (a user's "日本語") would leave ".wav", a hidden file.
  return stem.empty() ? "preset" : stem;
}

std::string DefaultOutputName(int presetIndex) {
  return FileStem(RenderShelf().Name(presetIndex)) + ".wav";
}

std::optional<OutputFormat> FormatForPath(const std::string& path, bool stream) {
  if (path == "-") return OutputFormat::Wav;
  const std::optional<OutputFormat> otherwise =
      stream ? std::optional(OutputFormat::Wav) : std::nullopt;
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory: "out.d/take" has dot 3 and slash 5, hence
  // no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return otherwise;
  const std::string extension = LowerCase(path.substr(dot + 1));
  if (extension == "wav") return OutputFormat::Wav;
  if (extension == "flac") return OutputFormat::Flac;
  if (extension == "ogg") return OutputFormat::Ogg;
  if (extension == "mp3") return OutputFormat::Mp3;
  if (extension == "opus") return OutputFormat::Opus;
  return otherwise;
}

}  // namespace pulsewell::render
