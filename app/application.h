// The program put together: the three program-wide objects (built before the entry function
// in the order SequencePlayer, ToneGenerator, CueBank), the entry function with its worker
// threads and message loop, and the orderly end: at quit the workers are stopped and joined
// before any teardown, so no thread outlives the objects it uses.
//
// Threads: RunApplication and TearDownApplication on the user-interface thread; the thread
// bodies on their own threads.
#pragma once

#include <cstdint>

#include "audio/cue_bank.h"
#include "audio/tone_generator.h"
#include "platform/message/types.h"
#include "player/sequence_player.h"

namespace pulsewell {

// The nine built-ins and the user's preset files, by list position.
const PresetShelf& ProgramPresets();
SequencePlayer& ProgramPlayer();
ToneGenerator& ProgramGenerator();
CueBank& ProgramCues();
// Writes the player's cue warning, if its latest preset load left a sample out, to standard
// error. User-interface thread, after each preset load.
void ReportLeftOutCues();
// Writes a line to standard error for each streamed cue that stopped early since the last
// call (its file cut short or undecodable). The repaint thread, every 500 ms.
void ReportStoppedCues();

// The entry function: creates the main window, the worker threads and runs the message loop.
// Returns the quit message's code (0), or 0 at once when CreateMainWindow fails. A thread that
// cannot be created ends the process with code 1.
int32_t RunApplication(platform::HINSTANCE instance, platform::HINSTANCE previous,
                       const wchar_t* commandLine, int showCommand);

// Creates the keep-awake, audio and sequencer threads and sets their priorities.
void StartWorkerThreads();

// The CueBank's teardown (CloseAll) and the end of the wave layer's threads, run once the
// entry function has returned and before the static objects' destructors (the
// ToneGenerator's does nothing, the SequencePlayer's releases the presets).
void TearDownApplication();

uint32_t KeepAwakeThreadProc(void* argument);
uint32_t RepaintThreadProc(void* argument);

// The service threads' cadences.
inline constexpr uint32_t kKeepAwakeIntervalMs = 60000;
inline constexpr uint32_t kRepaintIntervalMs = 500;

}  // namespace pulsewell
