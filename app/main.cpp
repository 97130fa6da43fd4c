// The player's entry point: reads the command line, registers the resources, brings up the
// display, and, once no other player of this user runs, builds the program-wide objects and
// runs the application; the objects go when it returns. --help, --version, a usage error and a
// second start end before any preset or cue is read.
#include <cstdio>

#include "app/application.h"
#include "app/command_line.h"
#include "app/main_window.h"
#include "app/resources.h"
#include "platform/host/desktop.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"

int main(int argc, char** argv) {
  const pulsewell::CommandLine line = pulsewell::ParseCommandLine(argc, argv);
  switch (line.action) {
    case pulsewell::CommandLineAction::Help:
      std::fputs(pulsewell::kUsageText, stdout);
      return 0;
    case pulsewell::CommandLineAction::Version:
      std::printf("pulsewell %s\n", PULSEWELL_VERSION);
      return 0;
    case pulsewell::CommandLineAction::UsageError:
      std::fprintf(stderr, "pulsewell: %s\nUsage: pulsewell [--help | --version]\n",
                   line.error.c_str());
      return pulsewell::kUsageExitCode;
    case pulsewell::CommandLineAction::Run:
      break;
  }
  namespace platform = pulsewell::platform;
  platform::HINSTANCE instance = platform::GetModuleHandle(nullptr);
  pulsewell::RegisterResources(instance);
  // Without a display the window could not exist; say so rather than end as if all was well.
  if (!platform::HostInit()) {
    std::fprintf(stderr, "pulsewell: cannot open a display: %s\n", platform::HostError().c_str());
    return 1;
  }
  if (!pulsewell::ClaimSingleInstance(instance)) return 0;
  const pulsewell::ProgramObjects objects;
  return pulsewell::RunApplication(instance, nullptr, L"", platform::SW_SHOW);
}
