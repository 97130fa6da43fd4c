#include "app/application.h"

#include <cstdio>

#include "app/main_window.h"
#include "app/media_controls.h"
#include "app/output_failure.h"
#include "app/resource_ids.h"
#include "app/session_notice.h"
#include "app/sound_names.h"
#include "audio/tone_stream.h"
#include "platform/host/desktop.h"
#include "platform/system/system.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"
#include "platform/wave/wave_mixer.h"
#include "presets/preset.h"
#include "presets/preset_folder.h"

namespace pulsewell {

// The program-wide objects. Within this file dynamic initialisation follows the order of
// definition: the player (which has the cue bank load preset 0's cues), then the generator
// and its stream's buffer ring. The cue bank is constant-initialised before them all, so
// nothing can run its construction after the player has filled it.
extern ToneGenerator programGenerator;
constinit CueBank programCues;
SequencePlayer programPlayer(programGenerator, programCues, ExecutableDirectory(),
                             &ProgramPresets());
ToneGenerator programGenerator;
ToneStream programStream(programGenerator);

const PresetShelf& ProgramPresets() {
  // Read on first use, during static construction (the player builds its table from it):
  // the files left out are named on standard error.
  static const PresetShelf shelf = [] {
    FolderPresets folder = ReadPresetFolder(UserPresetFolder(), ExecutableDirectory());
    for (const std::string& message : folder.messages) {
      std::fprintf(stderr, "pulsewell: %s\n", message.c_str());
    }
    return PresetShelf(std::move(folder.presets));
  }();
  return shelf;
}

SequencePlayer& ProgramPlayer() {
  return programPlayer;
}
ToneGenerator& ProgramGenerator() {
  return programGenerator;
}
CueBank& ProgramCues() {
  return programCues;
}

void ReportLeftOutCues() {
  const std::string& warning = programPlayer.CueWarning();
  if (!warning.empty()) std::fprintf(stderr, "pulsewell: %s\n", warning.c_str());
}

namespace {

using platform::HANDLE_THREAD;

// How long quit waits for a worker.
constexpr uint32_t kWorkerStopMs = 2000;

struct Worker {
  const char* name;
  HANDLE_THREAD handle = nullptr;
  uint32_t id = 0;
};
Worker keepAwakeThread{"keep-awake"};
Worker audioThread{"audio"};
Worker sequencerThread{"sequencer"};
Worker repaintThread{"repaint"};

void CreateWorker(Worker& worker, platform::ThreadProc proc, void* argument) {
  worker.handle = platform::CreateThread(proc, argument, &worker.id);
  if (!worker.handle) platform::ExitProcess(1);
}

// Commands from keys go to the window that owns the focused control, so the shortcuts keep
// working after a tap on the list or a button has taken the focus.
platform::HWND AcceleratorTarget(platform::HWND window) {
  while (window && (platform::GetWindowLong(window, platform::GWL_STYLE) & platform::WS_CHILD)) {
    window = platform::GetParent(window);
  }
  return window;
}

// Play/pause flips with each press; held down, the key's auto-repeat would flip it many times
// a second, and every pause counts a step of the timeline.
bool IsRepeatedToggle(const platform::MSG& message) {
  return message.message == platform::WM_KEYDOWN && message.wParam == platform::VK_SPACE &&
         (message.lParam & platform::kKeyWasDown) != 0;
}

bool Translated(platform::HACCEL table, platform::MSG& message) {
  return table && platform::TranslateAccelerator(AcceleratorTarget(message.hwnd), table, &message);
}

int32_t RunMessageLoop(platform::HACCEL accelerators, platform::HACCEL desktopKeys) {
  platform::MSG message{};
  for (;;) {
    const int got = platform::GetMessage(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int32_t>(message.wParam);
    if (got < 0) return 1;
    if (Translated(accelerators, message)) continue;
    if (!IsRepeatedToggle(message) && Translated(desktopKeys, message)) continue;
    platform::TranslateMessage(&message);
    platform::DispatchMessage(&message);
  }
}

// Every sleep and wait of the workers ends on RequestQuit, so the joins are prompt, unless
// a worker is stuck in outside I/O (a sound server that does not answer): quit then does not
// wait for it. Returns false when a worker was left running.
bool StopWorkerThreads() {
  platform::RequestQuit();
  bool stopped = true;
  for (Worker* worker : {&sequencerThread, &audioThread, &keepAwakeThread, &repaintThread}) {
    if (worker->handle && !platform::JoinThreadWithin(worker->handle, kWorkerStopMs)) {
      std::fprintf(stderr, "pulsewell: the %s thread does not stop; quitting without it\n",
                   worker->name);
      stopped = false;
    }
    worker->handle = nullptr;
  }
  return stopped;
}

}  // namespace

void StartWorkerThreads() {
  CreateWorker(keepAwakeThread, KeepAwakeThreadProc, nullptr);
  platform::SetThreadPriority(keepAwakeThread.handle, platform::THREAD_PRIORITY_NORMAL);
  CreateWorker(audioThread, AudioThreadProc, &programStream);
  platform::SetThreadPriority(audioThread.handle, platform::THREAD_PRIORITY_TIME_CRITICAL);
  CreateWorker(sequencerThread, SequencerThreadProc, &programPlayer);
  platform::SetThreadPriority(sequencerThread.handle, platform::THREAD_PRIORITY_HIGHEST);
}

uint32_t KeepAwakeThreadProc(void*) {
  while (!platform::QuitRequested()) {
    if (programPlayer.State() == Playing) platform::SystemIdleTimerReset();
    platform::Sleep(kKeepAwakeIntervalMs);
  }
  return 0;
}

uint32_t RepaintThreadProc(void*) {
  for (;;) {
    platform::Sleep(kRepaintIntervalMs);
    if (platform::QuitRequested()) return 0;
    InvalidateStatusFields();
  }
}

int32_t RunApplication(platform::HINSTANCE instance, platform::HINSTANCE, const wchar_t*,
                       int showCommand) {
  if (!CreateMainWindow(instance, showCommand)) {
    platform::CloseInstanceLock();
    return 0;
  }
  ReportLeftOutCues();
  platform::HACCEL accelerators =
      platform::LoadAccelerators(instance, platform::MAKEINTRESOURCE(kIdrAccelerators));
  platform::HACCEL desktopKeys =
      platform::LoadAccelerators(instance, platform::MAKEINTRESOURCE(kIdrDesktopKeys));
  platform::InstallIdleInhibit();
  StartMediaControls();
  InstallSessionNotice();
  InstallOutputFailureReport();
  NameTheSound();
  StartWorkerThreads();
  CreateWorker(repaintThread, RepaintThreadProc, nullptr);
  platform::SetThreadPriority(audioThread.handle, platform::THREAD_PRIORITY_NORMAL);

  int32_t exitCode = RunMessageLoop(accelerators, desktopKeys);
  // Quit while the output's failure was still being reported: the run failed all the same.
  if (OutputFailed()) exitCode = 1;

  const bool stopped = StopWorkerThreads();
  RemoveSessionNotice();
  StopMediaControls();
  platform::RemoveIdleInhibit();
  platform::CloseInstanceLock();
  // A stuck worker may hold what the teardown would wait for (the wave layer's locks).
  if (!stopped) platform::ExitProcess(exitCode);
  return exitCode;
}

void TearDownApplication() {
  programCues.CloseAll();
  // The tone stream's device is closed by its thread at quit and the cues' just now: the
  // wave layer's own threads can stop before the static objects go.
  platform::ShutdownWaveOutput();
}

}  // namespace pulsewell
