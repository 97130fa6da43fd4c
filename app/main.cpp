// The player's entry point: registers the resources, brings up the display, runs the
// application and tears the cue bank down; the static objects' destructors do the rest.
// `pulsewell --version` prints the version and needs no display; other arguments are ignored.
#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "app/resources.h"
#include "platform/host/desktop.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("pulsewell %s\n", PULSEWELL_VERSION);
    return 0;
  }
  namespace platform = pulsewell::platform;
  platform::HINSTANCE instance = platform::GetModuleHandle(nullptr);
  pulsewell::RegisterResources(instance);
  // Without a display the window could not exist; say so rather than end as if all was well.
  if (!platform::HostInit()) {
    std::fprintf(stderr, "pulsewell: cannot open a display: %s\n", platform::HostError().c_str());
    return 1;
  }
  const int32_t exitCode = pulsewell::RunApplication(instance, nullptr, L"", platform::SW_SHOW);
  pulsewell::TearDownApplication();
  return exitCode;
}
