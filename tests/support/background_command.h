// Tests that watch what a tool reports (dbus-monitor) while they act.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pulsewell::test {

// A command run in the background (no shell) with its standard output in a file; ended with
// SIGTERM when destroyed.
class BackgroundCommand {
 public:
  BackgroundCommand() = default;
  BackgroundCommand(const BackgroundCommand&) = delete;
  BackgroundCommand& operator=(const BackgroundCommand&) = delete;
  ~BackgroundCommand();
  bool Start(const std::vector<std::string>& argv, const std::string& outputPath);
  std::string Output() const;

 private:
  pid_t pid = -1;
  std::string outputPath;
};

}  // namespace pulsewell::test
