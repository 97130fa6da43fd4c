// The program put together: the program-wide objects (built by main once the single-instance
// check has let it start, in the order SequencePlayer, ToneGenerator, CueBank), the entry
// function with its worker threads and message loop, and the orderly end: at quit the workers
// are stopped and joined before any teardown, so no thread outlives the objects it uses.
//
// Threads: ProgramObjects, RunApplication and the objects' teardown on the user-interface
// thread; the thread bodies on their own threads; the accessors from any thread while the
// objects exist.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/cue_bank.h"
#include "audio/tone_generator.h"
#include "audio/tone_stream.h"
#include "platform/message/types.h"
#include "player/sequence_player.h"
#include "presets/preset_shelf.h"

namespace pulsewell {

// The program-wide objects, one set at a time. Construction reads the user's preset folder
// (naming the files left out on standard error), then builds the SequencePlayer (the presets,
// preset 0 selected, its cues loaded into the bank, the step semaphore and timer), the
// ToneGenerator and its stream; the CueBank's construction does nothing, so it is laid out
// first for the player to fill. The destructor closes the cues' devices and ends the wave
// layer's threads, then the objects go in reverse order. Workers must have been joined.
class ProgramObjects {
 public:
  ProgramObjects();
  ~ProgramObjects();
  ProgramObjects(const ProgramObjects&) = delete;
  ProgramObjects& operator=(const ProgramObjects&) = delete;

 private:
  friend const PresetShelf& ProgramPresets();
  friend SequencePlayer& ProgramPlayer();
  friend ToneGenerator& ProgramGenerator();
  friend CueBank& ProgramCues();
  ToneStream& ProgramStream();
  friend ToneStream& ProgramStream();

  friend void ReloadPresets(platform::HWND window);
  friend int32_t RunApplication(platform::HINSTANCE, platform::HINSTANCE, const wchar_t*, int);

  // Keeps `shelf` for the rest of the run and makes it the current one.
  const PresetShelf* Keep(std::unique_ptr<PresetShelf> shelf);

  // The messages of the folder's first reading (one a file left out).
  std::vector<std::string> firstReading;

  // Every shelf read during the run, the current one last: a run, the bus thread or the
  // sequencer's end-of-run notice may still read an older one.
  std::vector<std::unique_ptr<PresetShelf>> shelves;
  std::atomic<const PresetShelf*> currentShelf{nullptr};
  CueBank cues;
  SequencePlayer player;
  ToneGenerator generator;
  ToneStream stream;
};

// The objects of the ProgramObjects that exists (there must be one).
// The nine built-ins and the user's preset files, by list position.
const PresetShelf& ProgramPresets();
SequencePlayer& ProgramPlayer();
ToneGenerator& ProgramGenerator();
CueBank& ProgramCues();
ToneStream& ProgramStream();
// Writes the player's cue warning, if its latest preset load left a sample out, to standard
// error, and has it shown to the user (file_problems.h). User-interface thread, after each
// preset load.
void ReportLeftOutCues();
// Tells of each streamed cue that stopped early since the last call (its file cut short or
// damaged): a line on standard error, and to the user (file_problems.h). The repaint thread,
// every 500 ms.
void ReportStoppedCues();

// Reads the preset folder again (a second start asked for it): the list shows the presets
// read; the choice stays when a preset of its name is still there (a run in progress plays
// on; when stopped, the new version and its cues are loaded), otherwise the first preset is
// chosen. The files left out are reported anew. User-interface thread.
void ReloadPresets(platform::HWND window);

// The entry function: creates the main window, the worker threads and runs the message loop.
// Returns the quit message's code (0), or 0 at once when CreateMainWindow fails. A thread that
// cannot be created ends the process with code 1.
int32_t RunApplication(platform::HINSTANCE instance, platform::HINSTANCE previous,
                       const wchar_t* commandLine, int showCommand);

// Creates the keep-awake, audio and sequencer threads and sets their priorities.
void StartWorkerThreads();

uint32_t KeepAwakeThreadProc(void* argument);
uint32_t RepaintThreadProc(void* argument);

// The service threads' cadences.
inline constexpr uint32_t kKeepAwakeIntervalMs = 60000;
inline constexpr uint32_t kRepaintIntervalMs = 500;

}  // namespace pulsewell
