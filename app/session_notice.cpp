#include "app/session_notice.h"

#include "platform/host/desktop.h"
#include "player/sequence_player.h"
#include "presets/preset_catalogue.h"

namespace pulsewell {
namespace {

// Sequencer thread: only posts to the bus thread.
void OnRunCompleted(int32_t presetIndex) {
  if (presetIndex < 0 || presetIndex >= kPresetCount) return;
  platform::PostDesktopNotification(
      {"Pulsewell", "pulsewell", "Session complete", kPresetDisplayNames[presetIndex]});
}

}  // namespace

void InstallSessionNotice() {
  SequencePlayer::SetRunCompletedHook(OnRunCompleted);
}

void RemoveSessionNotice() {
  SequencePlayer::SetRunCompletedHook(nullptr);
}

}  // namespace pulsewell
