/*
 * Opens each cue's file in timeline order and closes it at once; the first that fails ends the
 * search and yields a warning with its path, the system's reason and the start times of that cue
 * and all later ones.
 */
#include "tools/render/cue_samples.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/render/timeline.h"

namespace pulsewell::render {

std::string MissingCueWarning(int presetIndex, const std::string& sampleDirectory) {
  const Timeline timeline = DescribeTimeline(presetIndex);
  for (size_t i = 0; i < timeline.cues.size(); ++i) {
    const std::string path = sampleDirectory + timeline.cues[i].fileName;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
      std::fclose(file);
      continue;
    }
    std::string warning = "warning: cannot open cue sample '" + path + "' (" +
                          std::strerror(errno) + "); rendering without the cue";
    // Counts from the failed cue to the end: with three cues and i = 1, two are left out, giving
    // "cues at".
    warning += timeline.cues.size() - i > 1 ? "s at " : " at ";
    for (size_t k = i; k < timeline.cues.size(); ++k) {
      warning += (k > i ? ", " : "") + FormatClock(timeline.cues[k].startSeconds);
    }
    return warning;
  }
  return {};
}

}  // namespace pulsewell::render
