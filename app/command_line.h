// The player's command line: no arguments starts the player; --help and --version print and
// end without a window; anything else is a usage error (exit code 2).
//
// Main thread, before anything else; no state.
#pragma once

#include <string>

namespace pulsewell {

enum class CommandLineAction { Run, Help, Version, UsageError };

struct CommandLine {
  CommandLineAction action = CommandLineAction::Run;
  std::string error;  // for UsageError: "unknown option '--x'"
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// What --help prints: the synopsis, the options, the keys and the files.
extern const char kUsageText[];

inline constexpr int kUsageExitCode = 2;

}  // namespace pulsewell
