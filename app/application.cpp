#include "app/application.h"

#include <cstdio>

#include "app/file_problems.h"
#include "app/main_window.h"
#include "app/media_controls.h"
#include "app/output_failure.h"
#include "app/resource_ids.h"
#include "app/session_notice.h"
#include "app/sound_names.h"
#include "audio/tone_stream.h"
#include "base/terminal_text.h"
#include "platform/host/desktop.h"
#include "platform/system/system.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"
#include "platform/wave/wave_mixer.h"
#include "presets/preset.h"
#include "presets/preset_folder.h"

namespace pulsewell {

namespace {

std::atomic<ProgramObjects*> programObjects{nullptr};

ProgramObjects& Objects() {
  return *programObjects.load();
}

// The files left out are named on standard error and kept in `messages`.
std::unique_ptr<PresetShelf> ReadUserShelf(std::vector<std::string>* messages) {
  FolderPresets folder = ReadPresetFolder(UserPresetFolder(), ExecutableDirectory());
  for (const std::string& message : folder.messages) {
    std::fprintf(stderr, "pulsewell: %s\n", TerminalLines(message).c_str());
  }
  *messages = std::move(folder.messages);
  return std::make_unique<PresetShelf>(std::move(folder.presets));
}

}  // namespace

// The player is built first and fills the bank, which is therefore laid out before it; the
// generator and its stream follow, as the design orders them.
ProgramObjects::ProgramObjects()
    : player(generator, cues, ExecutableDirectory(), Keep(ReadUserShelf(&firstReading))),
      stream(generator) {
  programObjects = this;
}

ProgramObjects::~ProgramObjects() {
  cues.CloseAll();
  // The tone stream's device is closed by its thread at quit and the cues' just now: the
  // wave layer's own threads can stop before the objects go.
  platform::ShutdownWaveOutput();
  programObjects = nullptr;
}

const PresetShelf* ProgramObjects::Keep(std::unique_ptr<PresetShelf> shelf) {
  shelves.push_back(std::move(shelf));
  currentShelf = shelves.back().get();
  return currentShelf;
}

const PresetShelf& ProgramPresets() {
  return *Objects().currentShelf.load();
}
SequencePlayer& ProgramPlayer() {
  return Objects().player;
}
ToneGenerator& ProgramGenerator() {
  return Objects().generator;
}
CueBank& ProgramCues() {
  return Objects().cues;
}
ToneStream& ProgramStream() {
  return Objects().stream;
}

void ReportLeftOutCues() {
  const SequencePlayer& player = ProgramPlayer();
  const std::string& warning = player.CueWarning();
  if (warning.empty()) return;
  std::fprintf(stderr, "pulsewell: %s\n", TerminalLines(warning).c_str());
  const PresetShelf& presets = ProgramPresets();
  const int32_t index = player.SelectedIndex();
  if (index >= 0 && index < presets.Count()) ReportCueLoad(index, presets.Name(index), warning);
}

void ReloadPresets(platform::HWND window) {
  ProgramObjects& objects = Objects();
  SequencePlayer& player = objects.player;
  const int32_t current = player.SelectedIndex();
  const std::string name = ProgramPresets().Name(current);
  std::vector<std::string> messages;
  const PresetShelf& fresh = *objects.Keep(ReadUserShelf(&messages));
  int32_t keep = current < kPresetCount ? current : -1;
  for (int32_t i = kPresetCount; keep < 0 && i < fresh.Count(); ++i) {
    if (name == fresh.Name(i)) keep = i;
  }
  player.ReplaceUserPresets(fresh, keep);
  const int32_t shown = keep < 0 ? 0 : keep;
  RefillPresetList(shown);
  ReportPresetReading(messages);
  if (keep < 0 || player.State() == Stopped) {
    ChoosePreset(window, shown);
  } else {
    platform::InvalidateRect(window, &kDescriptionRect, false);
  }
  MediaControlsChanged();
}

void ReportStoppedCues() {
  const std::vector<std::string> failures = ProgramCues().TakeStreamFailures();
  if (failures.empty()) return;
  const PresetShelf& presets = ProgramPresets();
  const int32_t index = ProgramPlayer().SelectedIndex();
  for (const std::string& failure : failures) {
    std::fprintf(stderr, "pulsewell: warning: %s\n", TerminalLines(failure).c_str());
    if (index >= 0 && index < presets.Count()) {
      ReportCueStopped(index, presets.Name(index), failure);
    }
  }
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
    if (worker == &audioThread && OutputFailed()) {
      // Its output never started: it only reports that (a message box may wait for the user)
      // and then ends the process. Nothing to wait for, nothing of it to tear down.
      stopped = false;
    } else if (worker->handle && !platform::JoinThreadWithin(worker->handle, kWorkerStopMs)) {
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
  // Time-critical only for the start: RunApplication lowers it once every thread is up.
  CreateWorker(audioThread, AudioThreadProc, &ProgramStream());
  platform::SetThreadPriority(audioThread.handle, platform::THREAD_PRIORITY_TIME_CRITICAL);
  CreateWorker(sequencerThread, SequencerThreadProc, &ProgramPlayer());
  platform::SetThreadPriority(sequencerThread.handle, platform::THREAD_PRIORITY_HIGHEST);
}

uint32_t KeepAwakeThreadProc(void*) {
  while (!platform::QuitRequested()) {
    if (ProgramPlayer().State() == Playing) platform::SystemIdleTimerReset();
    platform::Sleep(kKeepAwakeIntervalMs);
  }
  return 0;
}

uint32_t RepaintThreadProc(void*) {
  for (;;) {
    platform::Sleep(kRepaintIntervalMs);
    if (platform::QuitRequested()) return 0;
    InvalidateStatusFields();
    ReportStoppedCues();
  }
}

int32_t RunApplication(platform::HINSTANCE instance, platform::HINSTANCE, const wchar_t*,
                       int showCommand) {
  if (!CreateMainWindow(instance, showCommand)) {
    ReleaseSingleInstance();
    return 0;
  }
  StartFileProblemReports();
  ReportPresetReading(Objects().firstReading);
  if (!RestoreSettings(MainWindow())) ReportLeftOutCues();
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
  // The audio thread had the top level while it opened its output, ahead of the rest of the
  // start; from now on it runs level with the user interface: its queued buffers, not its
  // priority, keep the sound going, and the sequencer stays the one thread above the rest, so
  // that a step it is released for runs before the command that released it goes on. (On the
  // desktop the levels are best-effort and no ordering rests on them: platform/system.h.)
  platform::SetThreadPriority(audioThread.handle, platform::THREAD_PRIORITY_NORMAL);

  int32_t exitCode = RunMessageLoop(accelerators, desktopKeys);
  // Quit while the output's failure was still being reported: the run failed all the same.
  if (OutputFailed()) exitCode = 1;

  const bool stopped = StopWorkerThreads();
  StopFileProblemReports();
  RemoveSessionNotice();
  StopMediaControls();
  platform::RemoveIdleInhibit();
  ReleaseSingleInstance();
  // A stuck worker may hold what the teardown would wait for (the wave layer's locks).
  if (!stopped) platform::ExitProcess(exitCode);
  return exitCode;
}

}  // namespace pulsewell
