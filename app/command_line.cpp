/*
 * Turns the program's arguments into one action, with a message for a usage error, and holds the
 * help text; parsing prints nothing and does not end the process, so both are left to the caller.
 */
#include "app/command_line.h"

#include <string_view>

namespace pulsewell {

const char kUsageText[] =
    "Usage: pulsewell [--help | --version]\n"
    "\n"
    "A binaural-beat player: choose a preset in the window and press play.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this text and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Keys:\n"
    "  Space          play / pause\n"
    "  + / -          volume up / down 5 %\n"
    "  Left / Right   seek 30 s back / on (past the end ends the session)\n"
    "  Home           back to the start\n"
    "  F4, Alt+Down   open the preset list\n"
    "  T              sleep timer: off, 15, 30, 45, 60, 90 min\n"
    "  Ctrl+A         about box\n"
    "  Ctrl+Q         quit\n"
    "  Ctrl+R         rotate the screen\n"
    "A tap on the time switches it between elapsed and time left.\n"
    "\n"
    "Files:\n"
    "  ${XDG_CONFIG_HOME:-~/.config}/pulsewell/presets/*.toml   your presets\n"
    "  ${XDG_STATE_HOME:-~/.local/state}/pulsewell/state        last preset, volume, time\n"
    "\n"
    "Starting pulsewell again while it runs raises the running window and has it read the\n"
    "preset folder again.\n";

// Only argv[1] is compared, and an option counts only when it stands alone, so argc must be
// exactly 2. With argc 0 or 1 the default action, Run, is returned.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  if (argc <= 1) return line;
  const std::string_view first = argv[1];
  if (argc == 2 && (first == "--help" || first == "-h")) {
    line.action = CommandLineAction::Help;
  } else if (argc == 2 && first == "--version") {
    line.action = CommandLineAction::Version;
  } else {
    line.action = CommandLineAction::UsageError;
    // A known option gets here only when more arguments follow: `--help x` gives "nothing may
    // follow '--help'", while `foo --help` gives "unknown option 'foo'".
    const bool known = first == "--help" || first == "-h" || first == "--version";
    line.error = known ? "nothing may follow '" : "unknown option '";
    line.error.append(first).append("'");
  }
  return line;
}

}  // namespace pulsewell
