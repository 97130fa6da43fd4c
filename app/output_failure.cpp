/*
 * Hooks into the tone stream's failure to open, records it in an atomic flag other threads can
 * read, and tells the user on standard error and on the desktop.
 */
#include "app/output_failure.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "audio/tone_stream.h"
#include "base/terminal_text.h"
#include "platform/host/desktop.h"

namespace pulsewell {
namespace {

constexpr char kCannotStart[] = "The sound output could not start";

std::atomic<bool> outputFailed{false};

void ReportOutputFailure(const char* reason) {
  // Set before the reporting, so OutputFailed is already true while the message box is up.
  outputFailed = true;
  std::fprintf(stderr, "pulsewell: the sound output could not start: %s\n",
               TerminalLines(reason).c_str());
  std::fflush(stderr);
  if (platform::NotifyDesktopNow({"Pulsewell", "pulsewell", kCannotStart, reason})) return;
  platform::ShowErrorMessageBox("Pulsewell", std::string(kCannotStart) + ": " + reason + ".");
}

}  // namespace

void InstallOutputFailureReport() {
  ToneStream::SetOpenFailureHook(ReportOutputFailure);
}

bool OutputFailed() {
  return outputFailed;
}

}  // namespace pulsewell
