// Whether a cue file can be played, checked the way the cue bank will play it: a small PCM
// WAV read whole, anything else opened with the decoder and its first frames decoded.
//
// Threads: any; no shared state. Used by the renderer's --check and before a render.
#pragma once

#include <string>

namespace pulsewell {

// True when the file at `path` would play; false with the reason for a user otherwise.
bool CheckCueFile(const std::string& path, std::string& reason);

}  // namespace pulsewell
