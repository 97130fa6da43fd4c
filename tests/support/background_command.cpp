/*
 * Runs a command in a forked child whose standard output goes to a file, which the parent can read
 * while the child is still running. The destructor ends the child and reaps it.
 */
#include "tests/support/background_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace pulsewell::test {

namespace {

// The pointers borrow from argv, which must outlive the result; execvp needs the closing null.
std::vector<char*> Arguments(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

BackgroundCommand::~BackgroundCommand() {
  // kill with 0 or -1 would signal whole groups of processes.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

bool BackgroundCommand::Start(const std::vector<std::string>& argv, const std::string& outputFile) {
  outputPath = outputFile;
  pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    std::vector<char*> args = Arguments(argv);
    execvp(args[0], args.data());
    // Reached only when execvp fails, by which time Start has already returned true in the parent.
    // _exit skips the parent's exit handlers and buffers copied by fork.
    _exit(127);
  }
  return true;
}

std::string BackgroundCommand::Output() const {
  std::ifstream in(outputPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace pulsewell::test
