#include "app/session_notice.h"

#include "app/application.h"
#include "platform/host/desktop.h"
#include "player/sequence_player.h"
#include "presets/preset_catalogue.h"

namespace pulsewell {
namespace {

// Sequencer thread: only posts to the bus thread.
void OnRunCompleted(int32_t presetIndex) {
  // The shelf is read-only once the player is built.
  const PresetShelf& presets = ProgramPresets();
  if (presetIndex < 0 || presetIndex >= presets.Count()) return;
  platform::PostDesktopNotification(
      {"Pulsewell", "pulsewell", "Session complete", presets.Name(presetIndex)});
}

}  // namespace

void InstallSessionNotice() {
  SequencePlayer::SetRunCompletedHook(OnRunCompleted);
}

void RemoveSessionNotice() {
  SequencePlayer::SetRunCompletedHook(nullptr);
}

}  // namespace pulsewell
