/*
 * Bridges the desktop's media session and the player. The session's three hooks arrive on the bus
 * thread: CurrentState answers from the player's queries, while PostRequest and PostSeek turn
 * their values into integers and post them to the main window. OnMediaRequest and OnMediaSeek then
 * carry the work out on the window's side, mostly through the functions the buttons and the list
 * use, so the play look and the player change together. MediaControlsChanged and MediaSeeked go
 * the other way and tell the desktop to look again.
 */
#include "app/media_controls.h"

#include <algorithm>
#include <cmath>

#include "app/application.h"
#include "app/main_window.h"
#include "platform/host/desktop.h"
#include "platform/message/message.h"
#include "platform/ui/window.h"
#include "presets/preset_catalogue.h"

namespace pulsewell {
namespace {

using platform::MediaRequest;
using platform::MediaState;
using platform::MediaStatus;

constexpr int32_t kVolumeStep = 5;

// Bus thread: only the player's queries, which are safe from any thread, and the catalogue's
// fixed records.
MediaState CurrentState() {
  const SequencePlayer& player = ProgramPlayer();
  MediaState state;
  switch (player.State()) {
    case Playing:
      state.status = MediaStatus::Playing;
      break;
    case Paused:
      state.status = MediaStatus::Paused;
      break;
    case Stopped:
      state.status = MediaStatus::Stopped;
      break;
  }
  const PresetShelf& presets = ProgramPresets();
  state.trackCount = presets.Count();
  // Name and Record are looked up by this index, so it is held between 0 and the last preset
  // first.
  state.track = std::clamp(player.SelectedIndex(), 0, presets.Count() - 1);
  state.title = presets.Name(state.track);
  // Widened before multiplying: an hour is 3,600,000,000 µs, which no longer fits 32 bits.
  state.lengthUs = int64_t{presets.Record(state.track).durationSeconds} * 1000000;
  state.positionUs = int64_t{player.ElapsedMs()} * 1000;
  state.volume = player.VolumePercent() / 100.0;
  return state;
}

// Bus thread: hands the request to the user-interface thread.
void PostRequest(MediaRequest request, double volume) {
  platform::HWND window = MainWindow();
  if (window == nullptr) return;
  // Rounds to the nearest step: 0.52 gives 10.4, so 10 steps and 50 %; 0.53 gives 10.6, so 55 %.
  // The range is not limited here; OnMediaRequest does that.
  const auto percent =
      static_cast<platform::LPARAM>(std::lround(volume * (100.0 / kVolumeStep)) * kVolumeStep);
  platform::PostMessage(window, kMsgMediaRequest, static_cast<platform::WPARAM>(request), percent);
}

// Bus thread: the place asked for, in ms (the player's unit), to the user-interface thread.
void PostSeek(int64_t positionUs) {
  platform::HWND window = MainWindow();
  if (window == nullptr) return;
  // A negative place becomes 0, and the division drops part milliseconds: 1999 µs is posted as 1.
  platform::PostMessage(window, kMsgMediaSeek, 0,
                        static_cast<platform::LPARAM>(std::max<int64_t>(positionUs, 0) / 1000));
}

}  // namespace

void StartMediaControls() {
  if (!platform::OpenSessionBus()) return;
  platform::MediaSessionSetup setup;
  setup.busName = "pulsewell";
  setup.identity = "Pulsewell";
  setup.desktopEntry = "pulsewell";
  setup.artUrl = platform::InstalledIconUrl("pulsewell");
  setup.state = CurrentState;
  setup.request = PostRequest;
  setup.seek = PostSeek;
  platform::StartMediaSession(setup);
}

// The session goes first, because it speaks over the bus that is closed next.
void StopMediaControls() {
  platform::StopMediaSession();
  platform::CloseSessionBus();
}

void MediaControlsChanged() {
  platform::MediaSessionChanged();
}

void MediaSeeked() {
  platform::MediaSessionSeeked(int64_t{ProgramPlayer().ElapsedMs()} * 1000);
}

void OnMediaSeek(platform::LPARAM ms) {
  // Only a real move is announced as a jump; the general refresh below follows either way.
  if (ProgramPlayer().Seek(static_cast<int64_t>(ms)) == SequencePlayer::SeekResult::Moved) {
    MediaSeeked();
  }
  MediaControlsChanged();
}

void OnMediaRequest(platform::HWND window, platform::WPARAM request, platform::LPARAM percent) {
  SequencePlayer& player = ProgramPlayer();
  const int32_t selected = player.SelectedIndex();
  switch (static_cast<MediaRequest>(request)) {
    case MediaRequest::PlayPause:
      PressPlayButton(window);
      break;
    case MediaRequest::Play:
      // The play button toggles, so Play presses it only while it shows the play look, and Pause
      // only while it shows the pause look. Without the check a repeated Play would pause the run.
      if (!PlayShowsPause()) PressPlayButton(window);
      break;
    case MediaRequest::Pause:
      if (PlayShowsPause()) PressPlayButton(window);
      break;
    case MediaRequest::Stop:
      PressStopButton(window);
      break;
    case MediaRequest::Next:
      // No wrapping round: at the last preset Next does nothing, as Previous does at the first.
      if (selected + 1 < ProgramPresets().Count()) ChoosePreset(window, selected + 1);
      break;
    case MediaRequest::Previous:
      if (selected > 0) ChoosePreset(window, selected - 1);
      break;
    case MediaRequest::Raise:
      RaiseMainWindow(window);
      break;
    case MediaRequest::Quit:
      platform::SendMessage(window, platform::WM_COMMAND, CmdQuit, 0);
      break;
    case MediaRequest::SetVolume:
      // Limited while still an LPARAM, before narrowing to 32 bits: a requested 1.2 arrives as 120
      // and sets 100.
      player.SetVolume(static_cast<int32_t>(std::clamp<platform::LPARAM>(percent, 0, 100)));
      MediaControlsChanged();
      break;
  }
}

}  // namespace pulsewell
