// pulsewell-render: renders a preset (a built-in or the user's) to a sound file, lists the
// presets, describes or plots a timeline, checks and writes preset files. Exit codes: 0 done, 1 the
// output or the sound could not be written, 2 usage.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "base/terminal_text.h"
#include "presets/preset.h"
#include "tools/render/audio_file_writer.h"
#include "tools/render/command_line.h"
#include "tools/render/cue_check_text.h"
#include "tools/render/encode_queue.h"
#include "tools/render/flac_writer.h"
#include "tools/render/output_name.h"
#include "tools/render/output_target.h"
#include "tools/render/preset_commands.h"
#include "tools/render/preset_lookup.h"
#include "tools/render/preset_text.h"
#include "tools/render/progress_bar.h"
#include "tools/render/render_presets.h"
#include "tools/render/session_renderer.h"
#include "tools/render/timeline.h"
#include "tools/render/timeline_plot.h"
#include "tools/render/usable_cpus.h"

namespace pulsewell::render {
namespace {

constexpr int kExitFailure = 1;

void Report(const std::string& message) {
  std::fprintf(stderr, "pulsewell-render: %s\n", TerminalLines(message).c_str());
}

// Renders the session into `write`, one step at a time, with the progress bar; the
// render's own error, if any.
template <typename Write>
bool RenderWithProgress(const SessionSettings& settings, int64_t frames, bool showProgress,
                        Write write, std::string& error) {
  ProgressBar progress(stderr, static_cast<double>(frames) / kSampleRate, showProgress);
  int64_t framesDone = 0;
  const bool rendered = RenderSession(
      settings,
      [&](const int16_t* block, size_t count) {
        if (!write(block, count)) return false;
        framesDone += static_cast<int64_t>(count);
        progress.Update(static_cast<double>(framesDone) / kSampleRate);
        return true;
      },
      error);
  progress.Finish();
  return rendered;
}

// FLAC encodes in parallel chunks behind the render. The failure to report, or "".
std::string RenderFlac(const SessionSettings& settings, const std::string& path, int64_t frames,
                       const OutputTags& tags, uint32_t level, bool showProgress) {
  FlacWriter writer;
  writer.SetTags(tags);
  writer.SetLevel(level);
  if (!writer.Open(path, frames)) return writer.Error();
  std::string error;
  const bool rendered = RenderWithProgress(
      settings, frames, showProgress,
      [&](const int16_t* block, size_t count) { return writer.Write(block, count); }, error);
  const bool encoded = writer.Finish();
  if (rendered && encoded && writer.Commit()) return "";
  return writer.Error().empty() ? error : writer.Error();
}

// Ogg, MP3 and Opus encode on a thread of their own while the next steps render; so is a WAV
// file written when there is a second CPU, since its copy into the file system's cache costs
// half as much as the render. A WAV to a device or a pipe is written here. The failure to
// report, or "".
std::string RenderThroughSndfile(const SessionSettings& settings, const std::string& path,
                                 OutputFormat format, int64_t frames, const OutputTags& tags,
                                 bool showProgress) {
  AudioFileWriter writer;
  writer.SetTags(tags);
  if (!writer.Open(path, format, frames)) return writer.Error();
  const bool encodeAside =
      format != OutputFormat::Wav || (writer.WritesAFile() && UsableCpus() > 1);
  EncodeQueue encoder(writer);
  if (encodeAside) encoder.Start();
  std::string error;
  const bool rendered = RenderWithProgress(
      settings, frames, showProgress,
      [&](const int16_t* block, size_t count) {
        return encodeAside ? encoder.Push(block, count) : writer.Write(block, count);
      },
      error);
  const bool encoded = encoder.Finish();
  if (rendered && encoded && writer.Commit()) return "";
  return writer.Error().empty() ? error : writer.Error();
}

// The frames of the part to render: from --start, --length of them or up to the end.
int64_t PartFrames(const Options& options, int presetIndex) {
  const int64_t rest = SessionFrames(presetIndex) - options.startFrame;
  return options.lengthFrames ? std::min(*options.lengthFrames, rest) : rest;
}

// The output's name and format, checked before anything is written; nothing when the name
// tells no format (the message is out).
std::optional<std::pair<std::string, OutputFormat>> ChooseOutput(const Options& options,
                                                                 int presetIndex) {
  const std::string path = options.output.empty() ? DefaultOutputName(presetIndex) : options.output;
  const std::optional<OutputFormat> format = FormatForPath(path, IsStreamTarget(path));
  if (!format) {
    Report("cannot tell the format of '" + path +
           "': use .wav, .flac, .ogg, .mp3 or .opus, or - for WAV on standard output");
    return std::nullopt;
  }
  if (options.flacLevel && *format != OutputFormat::Flac) {
    Report("--flac-level applies to a .flac output, not '" + path + "'");
    return std::nullopt;
  }
  // Past its size fields a WAV would claim a fraction of the render.
  const int64_t wavFrames = MaxWavFrames();
  if (*format == OutputFormat::Wav && PartFrames(options, presetIndex) > wavFrames) {
    const bool whole = PartFrames(options, presetIndex) == SessionFrames(presetIndex);
    Report("'" + std::string(RenderShelf().Name(presetIndex)) +
           (whole ? "' plays " : "': the part plays ") +
           FormatClock(PartFrames(options, presetIndex) / kSampleRate) + "; a WAV holds at most " +
           FormatClock(wavFrames / kSampleRate) + " of 44.1 kHz stereo: use .flac or .ogg");
    return std::nullopt;
  }
  return std::pair{path, *format};
}

int RenderToFile(const Options& options, int presetIndex, const std::string& path,
                 OutputFormat format) {
  const uint32_t seed = options.seed ? *options.seed : std::random_device{}();

  SessionSettings settings;
  settings.presetIndex = presetIndex;
  settings.volumePercent = options.volumePercent;
  settings.seed = seed;
  settings.firstFrame = options.startFrame;
  settings.frameCount = PartFrames(options, presetIndex);
  settings.sampleDirectory = ExecutableDirectory();
  settings.reportWarning = Report;

  const int64_t frames = PartFrames(options, presetIndex);
  const double totalSeconds = static_cast<double>(frames) / kSampleRate;
  const bool showProgress = !options.quiet && isatty(STDERR_FILENO);
  const auto started = std::chrono::steady_clock::now();
  const OutputTags tags{RenderShelf().Name(presetIndex), "seed " + std::to_string(seed)};
  const std::string failure =
      format == OutputFormat::Flac
          ? RenderFlac(settings, path, frames, tags,
                       options.flacLevel.value_or(FlacWriter::kDefaultLevel), showProgress)
          : RenderThroughSndfile(settings, path, format, frames, tags, showProgress);
  if (!failure.empty()) {
    Report(failure);
    return kExitFailure;
  }
  // Only a render that is there can be repeated.
  if (!options.seed) {
    Report("seed " + std::to_string(seed) + " (repeat with --seed " + std::to_string(seed) + ")");
  }
  if (showProgress) {
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.2f s", wall);
    Report(path + ": " + FormatClock(static_cast<int64_t>(totalSeconds)) + " rendered in " + took);
  }
  return 0;
}

int Run(int argc, char** argv) {
  // A file-size limit then fails the write (EFBIG), which is reported and cleaned up.
  std::signal(SIGXFSZ, SIG_IGN);
  Options options;
  if (const std::optional<int> code = ParseCommandLine(argc, argv, options, std::cout, std::cerr)) {
    return *code;
  }
  if (options.mode == Options::Mode::Check) return CheckPresetFiles(options.check);
  if (options.mode == Options::Mode::List) {
    // The files left out are worth knowing here; a render of another preset keeps quiet.
    for (const std::string& message : UseFolderPresets()) Report(message);
    std::fputs(TerminalLines(PresetListText()).c_str(), stdout);
    return 0;
  }

  // PRESET is a preset file's path, or one of the built-ins and the preset folder's presets.
  const bool fromFile = IsPresetFilePath(options.preset);
  if (fromFile) {
    std::vector<std::string> errors;
    if (!UsePresetFile(options.preset, errors)) {
      for (const std::string& error : errors) Report(error);
      return kExitUsage;
    }
  } else {
    UseFolderPresets();
  }
  const PresetLookup preset =
      fromFile ? PresetLookup{kPresetCount, {}} : FindPreset(options.preset);
  if (preset.index < 0) {
    Report(preset.error);
    return kExitUsage;
  }
  if (options.mode == Options::Mode::Export) return ExportPreset(preset.index, options.output);
  if (options.mode == Options::Mode::Info) {
    std::fputs(TerminalLines(PresetInfoText(preset.index)).c_str(), stdout);
    return 0;
  }

  if (options.startFrame >= SessionFrames(preset.index)) {
    Report("--start " + FormatClock(options.startFrame / kSampleRate) +
           " is not before the end of '" + RenderShelf().Name(preset.index) + "' (" +
           FormatClock(SessionFrames(preset.index) / kSampleRate) + ")");
    return kExitUsage;
  }
  std::optional<std::pair<std::string, OutputFormat>> output;
  if (options.render && !(output = ChooseOutput(options, preset.index))) return kExitUsage;
  // A user's preset whose cue cannot play is refused before anything is written.
  if (const UserPreset* user = RenderShelf().User(preset.index); options.render && user) {
    const std::vector<std::string> problems = CueProblems(*user);
    for (const std::string& problem : problems) Report(problem);
    if (!problems.empty()) return kExitUsage;
  }
  if (!options.plot.empty()) {
    std::string error;
    if (!WriteWholeFile(options.plot, TimelinePlotSvg(preset.index), error)) {
      Report(error);
      return kExitFailure;
    }
  }
  return output ? RenderToFile(options, preset.index, output->first, output->second) : 0;
}

// The text written to standard output (--list, --info, --check, --help) must have arrived
// as well: a full disk behind "> list.txt" is a failure like any other write's.
int FinishStandardOutput(int code) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return code;
  // An earlier flush's reason is gone by now; only this one's is known.
  Report(errno != 0 ? std::string("cannot write standard output: ") + std::strerror(errno)
                    : "cannot write standard output");
  return code == 0 ? kExitFailure : code;
}

}  // namespace
}  // namespace pulsewell::render

int main(int argc, char** argv) {
  try {
    return pulsewell::render::FinishStandardOutput(pulsewell::render::Run(argc, argv));
  } catch (const std::bad_alloc&) {
    // Unwinding has abandoned any output; what is left to do is to say why.
    pulsewell::render::Report("out of memory");
    return pulsewell::render::kExitFailure;
  }
}
