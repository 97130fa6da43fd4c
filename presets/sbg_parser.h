// Reads the text of a sequence file in SBaGen's format (.sbg): comments and "##" description
// lines, option lines, tone-set lines, time lines and blocks (expanded where they are called).
// Every error reads "file:line:column: what is wrong". Features of the format that Pulsewell
// does not play (custom waveforms, mix effects, programs) are errors naming the feature, never
// approximated.
//
// Any thread; no I/O.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "presets/sbg_sequence.h"

namespace pulsewell::sbg {

struct ParseResult {
  std::optional<Sequence> sequence;  // empty when there are errors
  std::vector<std::string> errors;
};

// Block calls expand to at most this many time lines (a file that calls blocks within blocks
// can otherwise ask for billions).
inline constexpr size_t kMaxTimeLines = 100000;

ParseResult ParseSequenceText(std::string_view text, const std::string& path);

}  // namespace pulsewell::sbg
