// Reads a small text file whole, for the program's own configuration (the user's preset
// files, the remembered settings), and writes one atomically. Safe on whatever the name turns out
// to be: a FIFO or a device is refused without blocking, a directory or a symbolic-link loop gives
// its reason, and a file larger than the limit is refused after reading at most one byte more than
// the limit.
//
// Any thread; no shared state.
#pragma once

#include <cstddef>
#include <string>

namespace pulsewell::platform {

// True with the file's bytes in `bytes`; false with the reason in `error` (a phrase such as
// "not a regular file" or the system's message).
bool ReadSmallFile(const std::string& path, size_t limit, std::string& bytes, std::string& error);

// Replaces the file at `path` with `bytes` at once: written beside it under a temporary name,
// flushed, then renamed over it, so a reader sees the old file or the new one, never a part.
// Missing folders on the way are made (private to the user). False with the reason in `error`.
bool WriteSmallFileAtomically(const std::string& path, const std::string& bytes,
                              std::string& error);

}  // namespace pulsewell::platform
