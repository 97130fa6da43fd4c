// Values as preset-file TOML writes them: a basic string, a number, a held value or a ramp.
// Shared by the preset-file writer and the sequence-file converter.
//
// Threads: pure functions; any thread.
#pragma once

#include <string>

namespace pulsewell {

// A TOML basic string on one line, escaped by toml++'s own formatter.
std::string TomlQuoted(const std::string& text);
// The shortest text that reads back as `value`.
std::string TomlNumber(double value);
// `start` alone when it equals `end`, else "[start, end]".
std::string TomlRamp(double start, double end);

}  // namespace pulsewell
