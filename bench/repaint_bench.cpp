// Cost of one full repaint of the main window at scales 1 to 4: the skin, the status texts,
// the description, the buttons and the list field painted anew, the screen composed and
// presented. Runs on the offscreen display (SDL_VIDEODRIVER=offscreen is set here).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "app/main_window.h"
#include "app/resources.h"
#include "platform/host/host.h"
#include "platform/host/single_instance.h"
#include "platform/host/testing/host_driver.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"

namespace {

using namespace pulsewell::platform;

// The main window and every one of its controls.
void InvalidateAll(HWND window) {
  InvalidateRect(window, nullptr, true);
  for (int id : {pulsewell::CmdPlayPause, pulsewell::CmdStop, pulsewell::CmdVolumeDown,
                 pulsewell::CmdVolumeUp, pulsewell::CmdHelp, pulsewell::CmdPresetList}) {
    InvalidateRect(GetDlgItem(window, id), nullptr, true);
  }
}

void BM_FullRepaint(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("PULSEWELL_SCALE", std::to_string(scale).c_str(), 1);
  HINSTANCE instance = GetModuleHandle(nullptr);
  if (!HostInit()) {
    state.SkipWithError(HostError().c_str());
    return;
  }
  pulsewell::RegisterResources(instance);
  if (!pulsewell::CreateMainWindow(instance, SW_SHOW)) {
    state.SkipWithError("no main window");
    HostShutdown();
    return;
  }
  HWND window = pulsewell::MainWindow();
  HostRunUntilIdle();
  for (auto _ : state) {
    InvalidateAll(window);
    HostRunUntilIdle();
  }
  DestroyWindow(window);
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  UnregisterClass(L"PULSEWELL", instance);
  CloseInstanceLock();
  HostShutdown();
}
BENCHMARK(BM_FullRepaint)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
