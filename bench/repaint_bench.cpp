// Cost of repainting the main window at scales 1 to 4, the screen composed and presented:
// all of it (the skin, the status texts, the description, the buttons and the list field),
// and the status row alone as the repaint thread asks for it twice a second (while idle
// nothing in it changes). Runs on the offscreen display (SDL_VIDEODRIVER=offscreen is set
// here).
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

// The three status fields, as the repaint thread invalidates them.
void InvalidateStatusRow(HWND window) {
  for (const RECT& field :
       {RECT{180, 190, 230, 215}, RECT{85, 190, 155, 215}, RECT{25, 190, 75, 215}}) {
    InvalidateRect(window, &field, false);
  }
}

// Runs `invalidate` and the loop until idle, per iteration, on the main window at the
// benchmark's scale.
void RepaintAtScale(benchmark::State& state, void (*invalidate)(HWND)) {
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
    invalidate(window);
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

void BM_FullRepaint(benchmark::State& state) {
  RepaintAtScale(state, InvalidateAll);
}
void BM_StatusRowRepaint(benchmark::State& state) {
  RepaintAtScale(state, InvalidateStatusRow);
}
BENCHMARK(BM_FullRepaint)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusRowRepaint)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
